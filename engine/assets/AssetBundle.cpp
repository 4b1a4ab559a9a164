/*
 * Opens zip archives as bundles, reads assets out of them on request, and packs new ones. File and
 * memory opens meet in one private Open, which takes over the archive, reads its index and enters
 * the bundle in a process-wide list and count. Asynchronous opens run those same functions on a
 * small worker pool and hand the result to a request that callers poll or wait on. Each bundle
 * guards its archive with its own mutex, so reads and Unload may come from different threads. The
 * writer gathers assets in memory and only builds the archive, index first, when asked for the
 * bytes.
 */
#include "engine/assets/AssetBundle.h"

#include <deque>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>
#include <zip.h>

#include "engine/common/Exceptions.h"
#include "engine/common/ScopeGuard.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

// Goes up once per successful Open and down once in the Unload that really closes the archive, so
// it counts open archives, not living AssetBundle objects.
std::atomic<int> g_openCount{0};

// Opens happen on worker threads too.
struct OpenBundles {
    std::mutex mutex;
    // Weak, so that the list keeps no bundle open; entries of destroyed bundles stay until the
    // next Open sweeps them out.
    std::vector<std::weak_ptr<AssetBundle>> bundles;
};
OpenBundles& Opened() {
    static OpenBundles opened;
    return opened;
}

// A few worker threads for asynchronous opens; a preload may queue hundreds of opens and must not start a
// thread per bundle. Queued work finishes before the process ends.
class OpenWorkers {
public:
    // The threads start with the first asynchronous open; a process that only opens synchronously
    // never has them.
    static OpenWorkers& Instance() {
        static OpenWorkers workers;
        return workers;
    }

    // `open` runs on a worker; `finish` always gets its result (null when it threw), so no waiter hangs.
    void Post(std::function<std::shared_ptr<AssetBundle>()> open,
              std::function<void(std::shared_ptr<AssetBundle>)> finish) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back({std::move(open), std::move(finish)});
        }
        cv_.notify_one();
    }

    ~OpenWorkers() {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock, so that a worker between testing its condition and going to
            // sleep cannot miss the wake-up and hang the join.
            stopping_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    OpenWorkers() {
        // The list every open writes to is made before the workers, so that at exit it is destroyed after they
        // are joined: an open still queued then finds it whole.
        Opened();
        for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { Run(); });
    }

    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // Leaves only when the queue is empty, not as soon as stopping_ is set: with ten
                // jobs queued at exit, all ten still run and their requests are finished.
                if (jobs_.empty()) return;
                // Taken out under the lock but run after it is released, so the workers can open
                // bundles side by side and Post is not held up by a slow one.
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // The worker's one boundary: an open that throws is logged and the worker takes the next one.
            std::shared_ptr<AssetBundle> bundle;
            try {
                bundle = job.open();
            } catch (const std::exception& ex) {
                Log::Exception("[AssetBundle] an asynchronous open threw: " + DescribeException(ex));
            } catch (...) {
                Log::Exception("[AssetBundle] an asynchronous open threw an unknown exception");
            }
            // Outside the try block: `finish` must not throw, as an exception leaving the thread
            // function ends the process.
            job.finish(std::move(bundle));
        }
    }

    // Opens wait on the file system as much as they compute: a few more than two keep a start-up preload of
    // hundreds of bundles from waiting on them, still far from a thread per bundle.
    static constexpr int kThreads = 4;

    struct Job {
        std::function<std::shared_ptr<AssetBundle>()> open;
        std::function<void(std::shared_ptr<AssetBundle>)> finish;
    };

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The size in the archive's directory is a claim of outside data: memory grows only with the bytes that
// really come out of the entry, and an entry larger than `limit` is refused (`tooLarge` then says so, with
// the size it claims).
std::optional<std::vector<uint8_t>> ReadEntry(zip* archive, const std::string& entry, uint64_t limit,
                                              std::optional<uint64_t>* tooLarge = nullptr) {
    // Located once for the size and the read.
    const zip_int64_t located = zip_name_locate(archive, entry.c_str(), 0);
    if (located < 0) return std::nullopt;
    const auto index = static_cast<zip_uint64_t>(located);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    // Checked before anything is allocated. This is the one failure that fills `tooLarge`; the
    // others return nullopt without a reason. An entry of exactly `limit` bytes passes.
    if (st.size > limit) {
        if (tooLarge) *tooLarge = st.size;
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return std::nullopt;
    constexpr size_t kChunk = 64 * 1024;
    std::vector<uint8_t> bytes;
    // Reserves at most 1 MiB on the strength of the claim: an entry claiming 50 MiB starts with 1
    // MiB and grows as bytes arrive.
    bytes.reserve(static_cast<size_t>(std::min<uint64_t>(st.size, 1u << 20)));
    bool ok = true;
    // For a claimed size of 100 the first round asks for 101 bytes and gets 100, the second asks
    // for 1 and gets 0, which ends the loop. Had the first brought 101, the entry would be
    // refused. As the loop stops once the size passes the claim, `st.size - at` cannot wrap below
    // zero.
    for (;;) {
        const size_t at = bytes.size();
        // One byte past the claimed size is enough to see an entry that holds more; a whole chunk per read
        // would zero-fill 64 KiB for every small asset.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, st.size - at + 1));
        bytes.resize(at + want);
        zip_int64_t n = zip_fread(file, bytes.data() + at, want);
        if (n < 0) {
            ok = false;
            break;
        }
        // Cuts off the part of the request that was not filled, so that the vector's size is the
        // count of bytes read so far.
        bytes.resize(at + static_cast<size_t>(n));
        if (n == 0) break;
        if (bytes.size() > st.size) {
            ok = false;
            break;
        }
    }
    zip_fclose(file);
    // An entry that ends before its claimed size is refused as well; a caller never gets a partial
    // asset.
    if (!ok || bytes.size() != st.size) return std::nullopt;
    return bytes;
}

}  // namespace

AssetBundle::~AssetBundle() { Unload(); }

// Owns `archive` from the call on: it is discarded on failure and belongs to the bundle on
// success, so callers must not close it. `memory` is null for a file; otherwise it holds the bytes
// the archive reads from.
std::shared_ptr<AssetBundle> AssetBundle::Open(zip* archive, const std::string& source,
                                               std::shared_ptr<std::vector<uint8_t>> memory) {
    auto index = ReadEntry(archive, std::string(kIndexEntry), 16u << 20);
    if (!index) {
        zip_discard(archive);
        Log::Error("[AssetBundle] not a bundle (no index): " + source);
        return nullptr;
    }
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<AssetBundle> bundle(new AssetBundle());
    try {
        auto doc = nlohmann::json::parse(index->begin(), index->end());
        bundle->name_ = doc.at("name").get<std::string>();
        // "name" and "entry" are required, "kind" and "classId" may be missing. One bad record
        // refuses the whole bundle.
        for (const auto& a : doc.at("assets")) {
            BundleAssetEntry e;
            e.name = a.at("name").get<std::string>();
            e.kind = a.value("kind", std::string());
            e.classId = a.value("classId", 0);
            e.entry = a.at("entry").get<std::string>();
            bundle->entries_.push_back(std::move(e));
        }
    } catch (const std::exception& ex) {
        // The bundle has not been given the archive yet, so its destructor finds archive_ null and
        // neither discards it again nor lowers the count.
        zip_discard(archive);
        Log::Error("[AssetBundle] broken bundle index in " + source + ": " + ex.what());
        return nullptr;
    }
    bundle->archive_ = archive;
    bundle->source_ = source;
    bundle->memory_ = std::move(memory);
    ++g_openCount;
    {
        OpenBundles& opened = Opened();
        std::lock_guard lock(opened.mutex);
        std::erase_if(opened.bundles, [](const std::weak_ptr<AssetBundle>& b) { return b.expired(); });
        opened.bundles.push_back(bundle);
    }
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    int err = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!archive) {
        zip_error_t ze;
        // zip_open reports a bare error code; the zip_error_t is only there to turn it into text.
        zip_error_init_with_code(&ze, err);
        Log::Error("[AssetBundle] cannot open " + path + ": " + zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return nullptr;
    }
    return Open(archive, path, nullptr);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes) {
    auto memory = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 tells libzip not to free the buffer: it reads from the vector's own storage, so that
    // storage must neither move nor go away while the archive is open. The shared_ptr passed on to
    // Open sees to it.
    zip_source_t* src = zip_source_buffer_create(memory->data(), memory->size(), 0, &ze);
    zip* archive = src ? zip_open_from_source(src, ZIP_RDONLY, &ze) : nullptr;
    if (!archive) {
        // The source passes to the archive only when the open succeeds; after a failure it is
        // still ours to free.
        if (src) zip_source_free(src);
        Log::Error(std::string("[AssetBundle] cannot open bundle from memory: ") + zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return nullptr;
    }
    zip_error_fini(&ze);
    return Open(archive, "<memory>", std::move(memory));
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& e : entries_) names.push_back(e.name);
    return names;
}

// A linear search, where the first of several equal names wins. The pointer lives as long as the
// bundle and stays valid after Unload, which leaves the entries in place.
const BundleAssetEntry* AssetBundle::Find(std::string_view assetName) const {
    for (const auto& e : entries_)
        if (e.name == assetName) return &e;
    return nullptr;
}

std::optional<std::vector<uint8_t>> AssetBundle::ReadAssetBytes(std::string_view assetName) const {
    const BundleAssetEntry* e = Find(assetName);
    if (!e) return std::nullopt;
    // Find needs no lock, as entries_ is filled before Open hands the bundle out. The archive
    // does: held for the whole read, the lock keeps Unload from closing it halfway.
    std::lock_guard lock(mutex_);
    if (!archive_) return std::nullopt;
    std::optional<uint64_t> tooLarge;
    auto bytes = ReadEntry(archive_, e->entry, kMaxAssetBytes, &tooLarge);
    if (tooLarge)
        Log::ErrorF(
            "[AssetBundle] bundle {} ({}): asset \"{}\" inflates to {} bytes, beyond the bound of {} bytes; "
            "refused",
            name_, source_, e->name, *tooLarge, kMaxAssetBytes);
    return bytes;
}

std::optional<std::string> AssetBundle::ReadAssetText(std::string_view assetName) const {
    auto bytes = ReadAssetBytes(assetName);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

void AssetBundle::Unload() {
    std::lock_guard lock(mutex_);
    // Makes a second call, or the destructor after an explicit Unload, do nothing, so the count
    // drops once per bundle.
    if (!archive_) return;
    // The archive goes before memory_, since it may still refer to those bytes.
    zip_discard(archive_);
    archive_ = nullptr;
    memory_.reset();
    --g_openCount;
}

bool AssetBundle::isLoaded() const {
    std::lock_guard lock(mutex_);
    return archive_ != nullptr;
}

int AssetBundle::OpenCount() { return g_openCount.load(); }

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<std::shared_ptr<AssetBundle>> held;
    {
        OpenBundles& opened = Opened();
        std::lock_guard lock(opened.mutex);
        for (const auto& weak : opened.bundles)
            if (auto bundle = weak.lock()) held.push_back(std::move(bundle));
    }
    // Done after the list's lock is released: isLoaded waits for the bundle's own mutex, and a
    // long read there would otherwise hold up every Open.
    std::erase_if(held, [](const std::shared_ptr<AssetBundle>& b) { return !b->isLoaded(); });
    return held;
}

void AssetBundle::UnloadAllAssetBundles() {
    // Works on a snapshot that keeps its bundles alive during the loop; a bundle opened meanwhile
    // is not closed.
    for (const auto& bundle : GetAllLoadedAssetBundles()) bundle->Unload();
}

// ---- asynchronous opens ----

std::shared_ptr<AssetBundleCreateRequest> AssetBundleCreateRequest::FromFile(std::string path) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // The callback holds the request, so it survives until Finish even when the caller has dropped
    // it.
    OpenWorkers::Instance().Post(
        [path = std::move(path)] { return AssetBundle::LoadFromFile(path); },
        [request](std::shared_ptr<AssetBundle> bundle) { request->Finish(std::move(bundle)); });
    return request;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundleCreateRequest::FromMemory(std::vector<uint8_t> bytes) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // std::function needs copyable callables, so the bytes sit behind a shared_ptr: copying the
    // job copies a pointer, and the worker moves the bytes out when it runs.
    auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    OpenWorkers::Instance().Post(
        [shared] { return AssetBundle::LoadFromMemory(std::move(*shared)); },
        [request](std::shared_ptr<AssetBundle> bundle) { request->Finish(std::move(bundle)); });
    return request;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundleCreateRequest::Completed(std::shared_ptr<AssetBundle> bundle) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    request->Finish(std::move(bundle));
    return request;
}

void AssetBundleCreateRequest::Finish(std::shared_ptr<AssetBundle> bundle) {
    {
        std::lock_guard lock(mutex_);
        bundle_ = std::move(bundle);
        done_ = true;
    }
    // Wakes all waiters, as several threads may be waiting on one request.
    cv_.notify_all();
}

bool AssetBundleCreateRequest::isDone() const {
    std::lock_guard lock(mutex_);
    return done_;
}

// Blocks until Finish has run; null means the open failed. The request keeps its own reference, so
// a bundle not unloaded stays open at least as long as the request lives.
std::shared_ptr<AssetBundle> AssetBundleCreateRequest::assetBundle() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return done_; });
    return bundle_;
}

// ---- writing ----

void AssetBundleWriter::Add(BundleAssetEntry entry, std::vector<uint8_t> bytes) {
    // The number counts all assets added before, including those with an entry name of their own:
    // after two of them, the third becomes "assets/2".
    if (entry.entry.empty()) entry.entry = "assets/" + std::to_string(assets_.size());
    assets_.emplace_back(std::move(entry), std::move(bytes));
}

void AssetBundleWriter::Add(std::string name, std::string kind, int32_t classId, std::string_view bytes) {
    BundleAssetEntry e{std::move(name), std::move(kind), classId, {}};
    Add(std::move(e), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> AssetBundleWriter::Build() const {
    nlohmann::ordered_json index;
    index["name"] = name_;
    index["assets"] = nlohmann::ordered_json::array();
    for (const auto& [e, bytes] : assets_)
        index["assets"].push_back({{"name", e.name}, {"kind", e.kind}, {"classId", e.classId}, {"entry", e.entry}});
    const std::string indexText = index.dump(1);

    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!out) throw IOException("bundle writer: no buffer source");
    zip* archive = zip_open_from_source(out, ZIP_TRUNCATE, &ze);
    if (!archive) {
        zip_source_free(out);
        throw IOException(std::string("bundle writer: ") + zip_error_strerror(&ze));
    }
    // zip_close gives up the archive's reference to the buffer source. This extra one keeps the
    // packed bytes readable afterwards, and every path from here on must free it.
    zip_source_keep(out);
    // libzip does not copy `data` but reads it during zip_close, so the index text and the assets
    // must stay unchanged until then. ZIP_FL_OVERWRITE makes a later entry of the same name
    // replace the earlier one.
    auto addEntry = [&](const std::string& entryName, const void* data, size_t size) {
        zip_source_t* s = zip_source_buffer(archive, data, size, 0);
        zip_int64_t idx = s ? zip_file_add(archive, entryName.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (idx < 0) {
            if (s) zip_source_free(s);
            throw IOException("bundle writer: cannot add " + entryName + ": " + zip_strerror(archive));
        }
        // 2020-01-01 00:00 in DOS form: the same input always packs to the same bytes (and the same MD5).
        zip_file_set_dostime(archive, static_cast<zip_uint64_t>(idx), 0, ((2020 - 1980) << 9) | (1 << 5) | 1, 0);
    };
    {
        // Covers a throw from addEntry only. The block ends before zip_close, whose failure path
        // releases both objects itself.
        ScopeFail discard{[archive, out] {
            zip_discard(archive);
            zip_source_free(out);
        }};
        addEntry(std::string(AssetBundle::kIndexEntry), indexText.data(), indexText.size());
        for (const auto& [e, bytes] : assets_) addEntry(e.entry, bytes.data(), bytes.size());
    }
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it must still be discarded; the message
        // is copied first because it belongs to the archive.
        std::string msg = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(out);
        throw IOException("bundle writer: " + msg);
    }
    std::vector<uint8_t> result;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
        result.resize(static_cast<size_t>(st.size));
        zip_int64_t n = zip_source_read(out, result.data(), result.size());
        zip_source_close(out);
        // A short read is turned into an empty result, so that it ends in the same exception as a
        // failed stat or open. A packed archive is never empty, as it holds at least the index.
        if (n != static_cast<zip_int64_t>(result.size())) result.clear();
    }
    zip_source_free(out);
    if (result.empty()) throw IOException("bundle writer: cannot read the packed archive");
    return result;
}

void AssetBundleWriter::WriteTo(const std::string& path) const {
    // Built before the file is opened, so a failing Build leaves an existing file at `path`
    // untouched.
    auto bytes = Build();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered; testing the stream only afterwards also catches a
    // write that fails at that point, such as on a full disk.
    f.close();
    if (!f) throw IOException("bundle writer: cannot write " + path);
}

}  // namespace engine
