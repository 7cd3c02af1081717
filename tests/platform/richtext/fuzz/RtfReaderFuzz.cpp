// libFuzzer target: random input for the RTF reader and writer.
//   fuzz_rtf_reader tests/platform/richtext/fuzz/corpus

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/platform/richtext/fuzz/RtfFuzzCheck.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Must come before the application object, which picks its platform when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, so one application serves the inputs that follow.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string error =
        richtext_fuzz::check(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        // libFuzzer takes the abort as a crash and keeps the input.
        std::abort();
    }
    return 0;
}
