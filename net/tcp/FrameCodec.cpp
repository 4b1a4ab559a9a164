#include "net/tcp/FrameCodec.h"

#include <fmt/format.h>

#include <cstring>

#include <zlib.h>

namespace YarvGame::Network {

namespace {

// Deflates `payload` into `out` from byte `at` on (the bytes before it are left for the caller), into room for
// the worst case, so one call with all the input and Z_FINISH ends the stream: no staging array and no second
// copy. False when zlib could not set up a stream; `out` then holds `at` bytes.
bool DeflateInto(std::span<const uint8_t> payload, std::vector<uint8_t>& out, size_t at) {
    out.resize(at);
    z_stream zs{};
    if (deflateInit(&zs, FrameFormat::kCompressionLevel) != Z_OK) return false;
    out.resize(at + deflateBound(&zs, static_cast<uLong>(payload.size())));
    zs.next_in = const_cast<Bytef*>(payload.data());
    zs.avail_in = static_cast<uInt>(payload.size());
    zs.next_out = out.data() + at;
    zs.avail_out = static_cast<uInt>(out.size() - at);
    const int rc = deflate(&zs, Z_FINISH);
    const size_t length = zs.total_out;
    deflateEnd(&zs);
    out.resize(rc == Z_STREAM_END ? at + length : at);
    return rc == Z_STREAM_END;
}

}  // namespace

std::vector<uint8_t> DeflatePayload(std::span<const uint8_t> payload) {
    std::vector<uint8_t> out;
    DeflateInto(payload, out, 0);
    return out;
}

namespace {

// One inflater per thread, reset for each stream: setting one up (its state, then its 32 KiB window on the
// first output) costs more than inflating a typical frame.
class ThreadInflater {
public:
    ThreadInflater(const ThreadInflater&) = delete;
    ThreadInflater& operator=(const ThreadInflater&) = delete;
    ~ThreadInflater() {
        if (ready_) inflateEnd(&zs_);
    }
    // The thread's stream, ready for a new zlib stream; null when zlib could not set one up.
    static z_stream* Take() {
        thread_local ThreadInflater inflater;
        return inflater.Ready();
    }

private:
    ThreadInflater() = default;
    z_stream* Ready() {
        if (!ready_) {
            zs_ = z_stream{};
            ready_ = inflateInit(&zs_) == Z_OK;
            return ready_ ? &zs_ : nullptr;
        }
        return inflateReset(&zs_) == Z_OK ? &zs_ : nullptr;
    }
    z_stream zs_{};
    bool ready_ = false;
};

}  // namespace

std::optional<std::vector<uint8_t>> InflatePayload(std::span<const uint8_t> stream, std::string* error,
                                                   size_t maxSize) {
    z_stream* zs = ThreadInflater::Take();
    if (!zs) {
        if (error) *error = "inflate init failed";
        return std::nullopt;
    }
    // The stream keeps no pointer into the caller's bytes once it is done with them, however it ends.
    struct Release {
        z_stream* zs;
        ~Release() {
            zs->next_in = nullptr;
            zs->avail_in = 0;
            zs->next_out = nullptr;
            zs->avail_out = 0;
        }
    } release{zs};
    std::vector<uint8_t> out;
    uint8_t chunk[1024];
    zs->next_in = const_cast<Bytef*>(stream.data());
    zs->avail_in = static_cast<uInt>(stream.size());
    int rc = Z_OK;
    while (true) {
        zs->next_out = chunk;
        zs->avail_out = sizeof(chunk);
        rc = inflate(zs, Z_NO_FLUSH);
        size_t got = sizeof(chunk) - zs->avail_out;
        if (out.size() + got > maxSize) {
            if (error) *error = "inflated payload exceeds " + std::to_string(maxSize) + " bytes";
            return std::nullopt;
        }
        out.insert(out.end(), chunk, chunk + got);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK) break;
        if (zs->avail_in == 0 && got == 0) {
            rc = Z_BUF_ERROR;
            break;
        }
    }
    if (rc != Z_STREAM_END) {
        if (error) *error = std::string("inflate failed: ") + (zs->msg ? zs->msg : "truncated zlib stream");
        return std::nullopt;
    }
    return out;
}

namespace {

void PutHeader(uint8_t* at, uint32_t header) {
    at[0] = static_cast<uint8_t>(header);
    at[1] = static_cast<uint8_t>(header >> 8);
    at[2] = static_cast<uint8_t>(header >> 16);
    at[3] = static_cast<uint8_t>(header >> 24);
}

}  // namespace

std::vector<uint8_t> PackFrame(std::span<const uint8_t> payload, bool compress, RC4* encoder) {
    const bool zip = compress && payload.size() > FrameFormat::PACKET_ZIP_MIN;
    std::vector<uint8_t> frame;
    uint32_t flag = 0;
    if (zip) {
        DeflateInto(payload, frame, FrameFormat::PH_LEN);
        flag = FrameFormat::PACKET_ZIP;
    } else {
        frame.resize(FrameFormat::PH_LEN + payload.size());
        if (!payload.empty()) std::memcpy(frame.data() + FrameFormat::PH_LEN, payload.data(), payload.size());
    }
    // The length is written whole; the receiver masks it.
    PutHeader(frame.data(), static_cast<uint32_t>(frame.size() - FrameFormat::PH_LEN) | flag);
    if (encoder) encoder->Crypt(frame.data(), 0, frame.size());
    return frame;
}

void FrameReader::AddHeaderBytes(const uint8_t* data, size_t n, RC4* decoder) {
    if (haveHeader_) return;
    // Surplus bytes are not consumed, so the caller advances by the clamped count, as Feed() does.
    if (n > HeaderMissing()) n = HeaderMissing();
    std::memcpy(headerBytes_ + headerFill_, data, n);
    headerFill_ += n;
    if (headerFill_ < FrameFormat::PH_LEN) return;
    TakeHeader(decoder);
}

void FrameReader::TakeHeader(RC4* decoder) {
    // Must run once per frame: a second pass would garble the header and shift the keystream for
    // everything after it.
    if (decoder) decoder->Crypt(headerBytes_, 0, FrameFormat::PH_LEN);
    // Widened to unsigned before shifting, as a top byte of 0x80 or more would not fit a signed
    // int after << 24.
    header_ = uint32_t(headerBytes_[0]) | (uint32_t(headerBytes_[1]) << 8) | (uint32_t(headerBytes_[2]) << 16) |
              (uint32_t(headerBytes_[3]) << 24);
    haveHeader_ = true;
    payload_.clear();
}

std::string FrameReader::HeaderError() const {
    if (header_ & FrameFormat::PACKET_INVALID) return fmt::format("malformed frame: header 0x{:08X}", header_);
    // What a read of no bytes would have said: a zero-length frame cannot be told from a shut stream.
    if (length() == 0)
        return fmt::format(
            "Connect is shutdown rev:0 Error Code: Success (malformed frame: header 0x{:08X} has "
            "length 0)",
            header_);
    return {};
}

void FrameReader::AddPayloadBytes(const uint8_t* data, size_t n) {
    // Without a header there is no length to measure the payload against.
    if (!haveHeader_) return;
    if (n > PayloadMissing()) n = PayloadMissing();
    if (payload_.empty()) {
        // Usually the whole payload is at hand: one allocation of the exact size, no second pass.
        if (n == length()) {
            payload_.assign(data, data + n);
            return;
        }
        payload_.reserve(length());
    }
    payload_.insert(payload_.end(), data, data + n);
}

std::optional<std::vector<uint8_t>> FrameReader::Finish(RC4* decoder, std::string* error) {
    const bool zip = zipped();
    haveHeader_ = false;
    headerFill_ = 0;
    header_ = 0;
    if (decoder && !payload_.empty()) decoder->Crypt(payload_.data(), 0, payload_.size());
    if (!zip) {
        std::vector<uint8_t> payload = std::move(payload_);
        payload_.clear();
        return payload;
    }
    // A deflated payload is inflated into an array of its own, so the staged bytes keep their room for the
    // next frame.
    auto inflated = InflatePayload(payload_, error);
    payload_.clear();
    return inflated;
}

// Takes slices cut at any point. Given 10 bytes that hold a frame with a 2-byte plain payload and
// the next header, it appends the first payload and keeps the second header for the next call.
// Payloads completed before a failure stay in `out`.
bool FrameReader::Feed(std::span<const uint8_t> bytes, RC4* decoder, std::vector<std::vector<uint8_t>>& out,
                       std::string* error) {
    size_t at = 0;
    while (at < bytes.size()) {
        // A whole frame at hand goes straight from the input into its output array: no staging copy.
        if (AtFrameStart() && bytes.size() - at >= FrameFormat::PH_LEN) {
            std::memcpy(headerBytes_, bytes.data() + at, FrameFormat::PH_LEN);
            headerFill_ = FrameFormat::PH_LEN;
            at += FrameFormat::PH_LEN;
            TakeHeader(decoder);
            const size_t len = length();
            if (std::string why = HeaderError(); !why.empty()) {
                if (error) *error = std::move(why);
                return false;
            }
            // The header is already deciphered and stored, so the next pass skips both header
            // branches and collects payload.
            if (bytes.size() - at < len) continue;  // the rest arrives later: the staged path takes it
            const uint8_t* body = bytes.data() + at;
            at += len;
            if (zipped()) {
                AddPayloadBytes(body, len);
                auto payload = Finish(decoder, error);
                if (!payload) return false;
                out.push_back(std::move(*payload));
                continue;
            }
            // Resets by hand what Finish() would; payload_ is still empty from TakeHeader().
            haveHeader_ = false;
            headerFill_ = 0;
            header_ = 0;
            // Copied first and deciphered in place, as the input is read-only.
            std::vector<uint8_t>& payload = out.emplace_back(body, body + len);
            if (decoder) decoder->Crypt(payload.data(), 0, len);
            continue;
        }
        if (InHeader()) {
            // Reached when fewer than four bytes are at hand or a header is already partly
            // collected.
            size_t n = std::min(HeaderMissing(), bytes.size() - at);
            AddHeaderBytes(bytes.data() + at, n, decoder);
            at += n;
            if (InHeader()) break;
            if (std::string why = HeaderError(); !why.empty()) {
                if (error) *error = std::move(why);
                return false;
            }
            continue;
        }
        size_t n = std::min(PayloadMissing(), bytes.size() - at);
        AddPayloadBytes(bytes.data() + at, n);
        at += n;
        // Finish() has to wait for the last byte: it deciphers the payload in one run and needs
        // the zlib stream whole.
        if (PayloadMissing() == 0) {
            auto payload = Finish(decoder, error);
            if (!payload) return false;
            out.push_back(std::move(*payload));
        }
    }
    return true;
}

}  // namespace YarvGame::Network
