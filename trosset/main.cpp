// Trosset: updates a Keldra board's firmware from the image next to this program.
#include "Uploader.h"

#ifdef _WIN32
#include "WindowsPlatform.h"
using SystemPlatform = trosset::WindowsPlatform;
#else
#include "LinuxPlatform.h"
using SystemPlatform = trosset::LinuxPlatform;
#endif

int main() {
    SystemPlatform platform;
    return trosset::runUploader(platform);
}
