// Decoding speed of our DIB decoder against stb_image on the shipped maps
// and the corpus' good files, from memory so that disk time stays out.
// Prints each file's time ratio (ours / stb_image) after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <stb_image.h>

#include "framework/resources/dib_image.h"
#include "tests/support/read_all.h"

namespace {

// One input for both decoders. The name ends up in the benchmark names and is the key that pairs
// the two results in the closing table.
struct Sample {
    std::string name;
    std::vector<unsigned char> bytes;
};

// Allocation and release of the image fall inside the timed loop, as they do for stb_image, so
// both sides pay for them. After SkipWithError the loop has to be left by hand.
void decodeOurs(benchmark::State& state, const Sample* sample) {
    for (auto _ : state) {
        DibImage* image = nullptr;
        if (decodeDib(sample->bytes.data(), sample->bytes.size(), &image) != DibStatus::ok) {
            state.SkipWithError("refused");
            break;
        }
        // Makes the result count as used, so the compiler cannot drop the decoding as dead work.
        benchmark::DoNotOptimize(image->pixels);
        freeDibImage(image);
    }
    // Throughput counts the bytes of the file, not of the decoded pixels, so a run-length file
    // shows a lower rate for the same picture.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample->bytes.size()));
}

void decodeStb(benchmark::State& state, const Sample* sample) {
    for (auto _ : state) {
        int width, height, channels;
        // The final 3 asks for RGB output whatever the file holds; channels still receives the
        // file's own count.
        unsigned char* pixels = stbi_load_from_memory(sample->bytes.data(), int(sample->bytes.size()), &width,
                                                      &height, &channels, 3);
        if (pixels == nullptr) {
            state.SkipWithError("refused");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample->bytes.size()));
}

// Console output as usual, plus each run's time per iteration kept by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The library hands over finished runs in batches. With repetitions the later run overwrites
    // the earlier one under the same name, while aggregates such as the mean carry a suffix and
    // get entries of their own.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A refused file has no usable time. Without an entry here it drops out of the ratio
            // table.
            if (run.error_occurred || run.iterations == 0) continue;
            perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (const char* map : {"mbasemap", "mbumpmap", "mglossmap", "keys1", "keys2"}) {
        files.push_back(std::string(VELMORA_SOURCE_DIR) + "/data/" + map + ".bmp");
    }
    for (const char* good : {"pal1", "pal4", "pal4rle", "pal8", "pal8rle", "pal8topdown", "pal8w125", "rgb16",
                             "rgb16-565", "rgb24", "rgb32", "rgb32bf"}) {
        files.push_back(std::string(VELMORA_BMPSUITE) + "/g/" + good + ".bmp");
    }
    std::vector<Sample> samples;
    samples.reserve(files.size());
    for (const std::string& path : files) {
        std::vector<unsigned char> bytes = readAll(path);
        if (bytes.empty()) {
            std::fprintf(stderr, "bmp_bench: %s missing, left out\n", path.c_str());
            continue;
        }
        // Keeps the last folder and the file name: the inner rfind finds the last slash, the outer
        // one the slash before it, so ".../g/pal8.bmp" becomes "g/pal8.bmp".
        samples.push_back({path.substr(path.rfind('/', path.rfind('/') - 1) + 1), std::move(bytes)});
    }
    // The benchmarks keep pointers into samples, so registration waits until the vector is
    // complete; it must not grow or go away before the runs end.
    for (const Sample& sample : samples) {
        benchmark::RegisterBenchmark(("ours/" + sample.name).c_str(), decodeOurs, &sample);
        benchmark::RegisterBenchmark(("stb/" + sample.name).c_str(), decodeStb, &sample);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-24s %12s %12s %8s\n", "file", "ours", "stb_image", "ratio");
    for (const Sample& sample : samples) {
        auto ours = reporter.perIteration.find("ours/" + sample.name);
        auto stb = reporter.perIteration.find("stb/" + sample.name);
        // A file needs both times: a refusal by either decoder, or a name filter on the command
        // line, leaves one out.
        if (ours == reporter.perIteration.end() || stb == reporter.perIteration.end()) continue;
        // Below 1 our decoder is the faster one: 1500 against 3000 prints 0.50.
        std::printf("%-24s %12.0f %12.0f %8.2f\n", sample.name.c_str(), ours->second, stb->second,
                    ours->second / stb->second);
    }
    benchmark::Shutdown();
    return 0;
}
