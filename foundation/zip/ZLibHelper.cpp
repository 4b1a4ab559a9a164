/*
 * Packs byte arrays into zlib streams and unpacks them again, in memory and through a stack buffer
 * of kChunk bytes. Both directions drive a local z_stream and turn a caught std::exception into a
 * log line and an empty result, so callers test the result instead of catching. The text overload
 * and the Lua binding only convert between strings and byte vectors around these two functions.
 */
#include "foundation/zip/ZLibHelper.h"

#include <stdexcept>

#include <fmt/format.h>
#include <zlib.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

using engine::Log;

std::optional<std::vector<uint8_t>> ZLibHelper::Compress(const std::vector<uint8_t>& bytes) {
    try {
        z_stream zs{};
        if (deflateInit(&zs, kLevel) != Z_OK) throw std::runtime_error("deflateInit failed");
        std::vector<uint8_t> out;
        uint8_t buffer[kChunk];
        size_t offset = 0;
        int rc = Z_OK;
        do {
            const size_t take = std::min(kChunk, bytes.size() - offset);
            zs.next_in = const_cast<Bytef*>(bytes.data() + offset);
            zs.avail_in = static_cast<uInt>(take);
            offset += take;
            // The last slice must carry Z_FINISH, or deflate would never report Z_STREAM_END and
            // the outer loop would not stop. 5000 bytes go in as 2048, 2048 and 904, the third
            // with Z_FINISH. Empty input finishes on the first pass and still gives a complete
            // stream.
            const int flush = offset >= bytes.size() ? Z_FINISH : Z_NO_FLUSH;
            do {
                zs.next_out = buffer;
                zs.avail_out = sizeof buffer;
                rc = deflate(&zs, flush);
                // Z_BUF_ERROR is let through: it only means that the previous call filled the
                // buffer exactly and nothing was left to write.
                if (rc == Z_STREAM_ERROR) {
                    deflateEnd(&zs);
                    throw std::runtime_error("deflate failed");
                }
                out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
            } while (zs.avail_out == 0);
        } while (rc != Z_STREAM_END);
        deflateEnd(&zs);
        return out;
    } catch (const std::exception& ex) {
        Log::Error(std::string("压缩失败:") + ex.what());
        return std::nullopt;
    }
}

std::string ZLibHelper::Decompress(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 2) {
        Log::Error("[ZLib]压缩的字节长度小于2，不是ZLib压缩的");
        return {};
    }
    // 0x78 is the zlib header byte for deflate with a 32 KB window, which deflateInit writes.
    // Streams made with a smaller window start differently and are refused here.
    if (bytes[0] != 0x78) {
        Log::Error(fmt::format("[ZLib]压缩的第一个字节不是bytes[0]={0}非等于{1}", int(bytes[0]), 120));
        return {};
    }
    try {
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK) throw std::runtime_error("inflateInit failed");
        std::string out;
        uint8_t buffer[kChunk];
        zs.next_in = const_cast<Bytef*>(bytes.data());
        zs.avail_in = static_cast<uInt>(bytes.size());
        const size_t limit = MaxInflatedSize();
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            zs.next_out = buffer;
            zs.avail_out = sizeof buffer;
            rc = inflate(&zs, Z_NO_FLUSH);
            // A stream cut short ends here: with the input used up, inflate can make no progress
            // and returns Z_BUF_ERROR. A stream that asks for a preset dictionary fails here too.
            if (rc != Z_OK && rc != Z_STREAM_END) {
                const std::string why = zs.msg ? zs.msg : (rc == Z_BUF_ERROR ? "truncated stream" : "inflate error");
                inflateEnd(&zs);
                throw std::runtime_error(why);
            }
            const size_t got = sizeof buffer - zs.avail_out;
            // Tested before the append, so the text never grows past the limit; exactly the limit
            // is still accepted.
            if (out.size() + got > limit) {
                inflateEnd(&zs);
                throw engine::OverflowException(fmt::format("inflated data exceeds the limit of {} bytes", limit));
            }
            out.append(reinterpret_cast<const char*>(buffer), got);
        }
        inflateEnd(&zs);
        return out;
    } catch (const std::exception& ex) {
        Log::Error(std::string("解压缩失败:") + ex.what());
        return {};
    }
}

std::string ZLibHelper::Decompress(std::string_view content) {
    return Decompress(std::vector<uint8_t>(content.begin(), content.end()));
}

// Byte arrays travel to and from the scripts as Lua strings.
YARV_LUA_PUBLISH(ZLibHelper) {
    engine::LuaClass<ZLibHelper>("ZLibHelper")
        .Static("Compress",
                [](const std::string& bytes) -> std::optional<std::string> {
                    auto packed = ZLibHelper::Compress(std::vector<uint8_t>(bytes.begin(), bytes.end()));
                    // Passing the missing value on keeps a failure distinct from an empty string.
                    if (!packed) return std::nullopt;
                    return std::string(packed->begin(), packed->end());
                })
        .Static("Decompress", [](const std::string& bytes) { return ZLibHelper::Decompress(std::string_view(bytes)); });
}
