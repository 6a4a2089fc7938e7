// Trosset: updates a Keldra board's firmware from the image next to this program.
#include "GitRevision.h" // generated at build time
#include "Uploader.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include "WindowsPlatform.h"
using SystemPlatform = trosset::WindowsPlatform;
#else
#include "LinuxPlatform.h"
using SystemPlatform = trosset::LinuxPlatform;
#endif

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        const char* stamped = OSTRELL_GIT_DESCRIBE;
        std::printf("Trosset %s\n", *stamped ? stamped : "Version inconnue");
        return 0;
    }
    SystemPlatform platform;
    return trosset::runUploader(platform);
}
