// orvanasim.exe: plays Orvana on Windows (and under Wine) for the tests, as
// orvanasim does on X11: the application window (class "TApplication",
// titled "Orvana") and the main form ("TOrvanaMainform"); every registered
// message either receives goes to the log, one line each, as there:
//   pid PID
//   start ARGS...
//   restored
//   SET_ACTIVE_PATIENT wparam=123 lparam=0
//   SET_ACTIVE_PERSONNR wparam=0 lparam=49153 atom=PNR=191212121212
// Usage: orvanasim [--log FILE] [--minimized] [ARGS...]
// Without --log the log is "orvanasim.log" in the working directory.

#include "tools/ToolArguments.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::ofstream* g_log = nullptr;
HWND g_app = nullptr;
bool g_minimized = false;

std::string narrow(const wchar_t* s, int n)
{
    if (n <= 0)
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, s, n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, n, out.data(), bytes, nullptr, nullptr);
    return out;
}

LRESULT CALLBACK windowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg >= 0xC000 && msg <= 0xFFFF && g_log) {
        // Registered messages share their names with clipboard formats.
        wchar_t name[256];
        const std::string text = narrow(name, GetClipboardFormatNameW(msg, name, 256));
        *g_log << text << " wparam=" << static_cast<long long>(static_cast<LONG_PTR>(wParam))
               << " lparam=" << static_cast<long long>(lParam);
        // These carry a text as a global atom in LPARAM.
        if (text == "SET_ACTIVE_PERSONNR" ||
            (text == "SET_ACTIVE_BILDFLIK" && static_cast<LONG_PTR>(wParam) == -1)) {
            wchar_t atom[256];
            const UINT n = lParam > 0 && lParam <= 0xFFFF
                               ? GlobalGetAtomNameW(static_cast<ATOM>(lParam), atom, 256)
                               : 0;
            *g_log << " atom=" << narrow(atom, static_cast<int>(n));
        }
        *g_log << std::endl;
        return 0;
    }
    if (msg == WM_SIZE && h == g_app && wParam == SIZE_RESTORED && g_minimized) {
        g_minimized = false;
        if (g_log)
            *g_log << "restored" << std::endl;
    }
    if (msg == WM_CLOSE && h == g_app)
        PostQuitMessage(0);
    return DefWindowProcW(h, msg, wParam, lParam);
}

HWND makeWindow(const wchar_t* cls, int w, int h)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = cls;
    RegisterClassExW(&wc);
    return CreateWindowExW(0, cls, L"Orvana", WS_OVERLAPPEDWINDOW, 0, 0, w, h, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

constexpr const char* kUsage =
    "usage: orvanasim [--log FILE] [--minimized] [ARGS...]\n"
    "Plays Orvana's windows and logs its start ARGS and the messages it receives\n"
    "to FILE (default orvanasim.log in the working directory).\n";

} // namespace

int main(int argc, char** argv)
{
    std::string logPath = "orvanasim.log";
    std::string args;
    for (int i = 1; i < argc; ++i) {
        if (tools::IsHelpSwitch(argv[i])) {
            std::cout << kUsage;
            return 0;
        }
        if (std::strcmp(argv[i], "--log") == 0) {
            if (i + 1 == argc || tools::LooksLikeSwitch(argv[i + 1])) {
                std::cerr << kUsage;
                return 2;
            }
            logPath = argv[++i];
        } else if (std::strcmp(argv[i], "--minimized") == 0) {
            g_minimized = true;
        } else {
            args += std::string(args.empty() ? "" : " ") + argv[i];
        }
    }
    // "\n" line ends, as the X11 orvanasim writes them.
    std::ofstream log(logPath, std::ios::app | std::ios::binary);
    if (!log) {
        std::cerr << "orvanasim: cannot write " << logPath << "\n";
        return 1;
    }
    g_log = &log;
    log << "pid " << GetCurrentProcessId() << "\nstart " << args << std::endl;

    g_app = makeWindow(L"TApplication", 1, 1);
    const HWND form = makeWindow(L"TOrvanaMainform", 320, 200);
    if (!g_app || !form) {
        std::cerr << "orvanasim: cannot create its windows\n";
        return 1;
    }
    ShowWindow(g_app, g_minimized ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
    if (!g_minimized)
        ShowWindow(form, SW_SHOWNOACTIVATE);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
