// q7bridge.exe: serves the desktop of the Windows session it runs in (under
// Wine on a Linux workstation) to the floater, its parent, over standard
// input and output. It has no window and no other way in.
// Usage: q7bridge

#include "platform/bridge/BridgeProtocol.h"
#include "platform/win32/Win32Desktop.h"
#include "tools/ToolArguments.h"

#include <windows.h>

#include <algorithm>
#include <iostream>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (tools::IsHelpSwitch(argv[i])) {
            std::cout << "usage: q7bridge  (speaks the desktop bridge protocol on stdin/stdout)\n";
            return 0;
        }
        std::cerr << "usage: q7bridge\n";
        return 2;
    }
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !in || !out) {
        std::cerr << "q7bridge: no standard input or output\n";
        return 1;
    }
    platform::Win32Desktop desktop;
    platform::bridge::Server server(desktop);
    // The handles themselves, without the C library's text mode.
    const auto read = [in](std::uint8_t* buf, std::size_t n) -> std::size_t {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1 << 20));
        if (!ReadFile(in, buf, want, &got, nullptr))
            return 0;
        return got;
    };
    const auto write = [out](std::string_view data) {
        while (!data.empty()) {
            DWORD put = 0;
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1 << 20));
            if (!WriteFile(out, data.data(), want, &put, nullptr) || put == 0)
                return false;
            data.remove_prefix(put);
        }
        return true;
    };
    return platform::bridge::serveStream(server, read, write);
}
