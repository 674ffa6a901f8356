// Hostile files made at run time: pictures that claim huge sizes in a few
// bytes, files that claim gigabytes on disk without holding them (sparse),
// and FIFOs that would hold an opening reader until a writer comes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unit/dib_fixture.h"

namespace hostile {

inline bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// bytes, then zeros up to size without a block on disk for them.
inline bool writeSparse(const std::string& path, const std::vector<unsigned char>& bytes, uint64_t size) {
    return writeBytes(path, bytes) && truncate(path.c_str(), off_t(size)) == 0;
}

// An 8-bit RLE picture of any claimed size: a two-colour table and an
// immediate end of bitmap, so every pixel is black. About 64 bytes.
inline std::vector<unsigned char> rlePicture(int32_t width, int32_t height) {
    BmpFixture f;
    f.width = width;
    f.height = height;
    f.bitCount = 8;
    f.compression = 1;
    f.colorsUsed = 2;
    f.palette = {0x000000, 0xFFFFFF};
    f.pixels = {0, 1};
    return buildBmp(f);
}

// A 24-bit 8 x 8 picture, every pixel (0x30, 0x20, 0x10) red first.
inline std::vector<unsigned char> smallPicture() {
    BmpFixture f;
    f.width = 8;
    f.height = 8;
    for (int i = 0; i < 8 * 8; ++i) {
        f.pixels.push_back(0x10);
        f.pixels.push_back(0x20);
        f.pixels.push_back(0x30);
    }
    return buildBmp(f);
}

// smallPicture with its pixels moved to offset: the gap between is zeros,
// sparse on disk, which a reader that follows the header never reads.
inline bool writePictureAtOffset(const std::string& path, uint32_t offset) {
    std::vector<unsigned char> bytes = smallPicture();
    const std::vector<unsigned char> pixels(bytes.begin() + 54, bytes.end());
    bytes.resize(54);
    for (int i = 0; i < 4; ++i) bytes[10 + i] = static_cast<unsigned char>(offset >> (8 * i));
    if (!writeSparse(path, bytes, offset)) return false;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    return std::fclose(file) == 0 && ok;
}

// A FIFO that, while it waits, writes bait (a file that would be accepted)
// to any reader that opens it. A reader that opens a FIFO blocks until a
// writer comes; here one comes, so a regression shows as the bait accepted
// instead of as a hang. A reader that opens it without waiting and closes it
// unread leaves the bait in the pipe: only bait read out counts as taken.
class BaitedFifo {
public:
    BaitedFifo(const std::string& path, std::vector<unsigned char> bait)
        : path_(path), bait_(std::move(bait)) {
        unlink(path_.c_str());
        made_ = mkfifo(path_.c_str(), 0644) == 0;
        if (made_) writer_ = std::thread([this] { offerBait(); });
    }
    ~BaitedFifo() {
        stop_ = true;
        if (writer_.joinable()) writer_.join();
        unlink(path_.c_str());
    }
    bool made() const { return made_; }
    // True when some reader opened the FIFO and was handed the bait.
    bool taken() const { return taken_; }

private:
    void offerBait() {
        // A reader that closed before the bait went in is no reason to die.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        while (!stop_) {
            // Without a reader this fails with ENXIO at once.
            const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                const int flags = fcntl(fd, F_GETFL);
                fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
                size_t done = 0;
                while (done < bait_.size()) {
                    const ssize_t n = write(fd, bait_.data() + done, bait_.size() - done);
                    if (n <= 0) break;
                    done += size_t(n);
                }
                taken_ = done == bait_.size() && drained(fd);
                close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // True once the pipe is empty; false once no reader is left with bytes
    // still in it.
    bool drained(int fd) const {
        while (!stop_) {
            int pending = 0;
            if (ioctl(fd, FIONREAD, &pending) != 0) return false;
            if (pending == 0) return true;
            pollfd gone = {fd, 0, 0};
            if (poll(&gone, 1, 5) > 0 && (gone.revents & POLLERR)) return false;
        }
        return false;
    }

    std::string path_;
    std::vector<unsigned char> bait_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> taken_{false};
    std::thread writer_;
};

}  // namespace hostile
