#pragma once
// How the simulator starts, from its command line. The board's part seeds
// BoardState; control lines change it afterwards.

#include <string>

struct SimOptions {
    std::string kind = "PELORN";
    std::string pcb = "3.7";
    std::string link; // keep a symlink to the terminal at this path
    // Where the bootloader's terminal is linked while the board is in its
    // bootloader (control line "bootloader enter").
    std::string bootloaderLink;
    std::string devEui = "0011223344556677";
    std::string software = "v1.2-5-ab12cd";
    int periodMinutes = 20;
    long dumpFrames = 3;
    std::string sending = "lorawan"; // lorawan, 4g, both, none
    bool quiet = false;              // no RX lines (long benchmark runs)
    long rateBytesPerSecond = 0;     // wire speed of the replies; 0: as fast as the terminal takes them
};
