/*
 * Gives Linux builds the types, constants and function declarations that the host's window,
 * message loop, registry, console and command-line code needs, so one source compiles against this
 * or the real SDK. Apart from a small inline string helper, it only declares. DWORD and LONG are
 * fixed at 32 bits because long has 64 on 64-bit Linux, while WPARAM, LPARAM and LRESULT are as
 * wide as a pointer and can carry one through a message. Control runs from a registered WNDCLASSW
 * to windows made from it, whose messages reach its lpfnWndProc.
 */
#pragma once

// The part of the Win32 API that the host program calls, for Linux. Declarations follow the
// Windows SDK's names and meanings; the implementation (windows_subset.cpp) runs on Qt. Wide
// text is UTF-16 as on Windows, so WCHAR is char16_t here and TEXT("...") makes u"..."
// literals. Free of Qt, like the host code that includes it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>

using BOOL = int;
using BYTE = unsigned char;
using WORD = unsigned short;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using LSTATUS = LONG;
using HRESULT = std::int32_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using WCHAR = char16_t;
using LPWSTR = WCHAR *;
using PWSTR = WCHAR *;
using LPCWSTR = const WCHAR *;
using LPCSTR = const char *;
using LPSTR = char *;
using LPVOID = void *;
using PVOID = void *;
using LPCVOID = const void *;
using LPDWORD = DWORD *;
using LPBOOL = BOOL *;

#define WINAPI
#define CALLBACK
#define APIENTRY
// Two steps are needed because ## pastes its operand unexpanded: TEXT first expands a macro
// argument, then this one adds the u prefix.
#define DAZZ_SUBSET_WIDE(text) u##text
#define TEXT(text) DAZZ_SUBSET_WIDE(text)

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles are opaque pointers, distinct types as in the SDK's STRICT mode.
#define DAZZ_SUBSET_HANDLE(name)                                                                   \
    struct name##__;                                                                               \
    using name = name##__ *
// Expands to an undefined struct HWND__ and a pointer to it, so passing an HMENU where an HWND
// belongs fails to compile.
DAZZ_SUBSET_HANDLE(HWND);
DAZZ_SUBSET_HANDLE(HINSTANCE);
DAZZ_SUBSET_HANDLE(HICON);
DAZZ_SUBSET_HANDLE(HBRUSH);
DAZZ_SUBSET_HANDLE(HMENU);
DAZZ_SUBSET_HANDLE(HMONITOR);
DAZZ_SUBSET_HANDLE(HKEY);
#undef DAZZ_SUBSET_HANDLE
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HLOCAL = void *;

using FARPROC = std::intptr_t (*)();
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT
{
    LONG x;
    LONG y;
};

// Right and bottom lie just outside the area, so the width is right - left: 0 to 1920 is 1920
// pixels. Coordinates are signed, as a monitor may lie left of or above the primary one.
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MONITORINFO
{
    // The caller sets this to sizeof(MONITORINFO) before GetMonitorInfoW, which on Windows uses it
    // to tell which structure it was given.
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};

using LPMONITORINFO = MONITORINFO *;

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using LPMSG = MSG *;

struct WNDCLASSW
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

// WM_NCCREATE and WM_CREATE pass a pointer to this in lParam. The sizes and positions run cy, cx,
// y, x, the reverse of CreateWindowExW's parameters, so positional initialisation would swap them.
struct CREATESTRUCTW
{
    // Holds the last argument of CreateWindowExW unchanged, which is how a window procedure learns
    // which object a new window belongs to.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

using KNOWNFOLDERID = GUID;
using REFKNOWNFOLDERID = const KNOWNFOLDERID &;
// Only declared here; exactly one source file has to define it, or the link fails.
extern const KNOWNFOLDERID FOLDERID_LocalAppData;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_DPICHANGED = 0x02E0;
constexpr UINT WM_DWMCOLORIZATIONCOLORCHANGED = 0x0320;
// Messages from here to 0xBFFF are free for an application's own use, clear of the system's
// numbers.
constexpr UINT WM_APP = 0x8000;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
// Combines caption 0x00C00000, system menu 0x00080000, sizing frame 0x00040000, minimise box
// 0x00020000 and maximise box 0x00010000. WS_VISIBLE is not among them, so such a window stays
// hidden until shown.
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_RESTORE = 9;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// Negative indexes select built-in slots; those from 0 up address the cbWndExtra bytes of the
// window.
constexpr int GWLP_USERDATA = -21;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD ATTACH_PARENT_PROCESS = 0xFFFFFFFF;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD RRF_RT_REG_DWORD = 0x00000018;
constexpr DWORD REG_DWORD = 4;
// An LSTATUS succeeds at 0, the reverse of most BOOL functions, where 0 means failure.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_UNSUPPORTED_TYPE = 1630;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD KF_FLAG_DEFAULT = 0;

// Success is decided by the sign bit, so HRESULT must stay a signed 32-bit type: E_FAIL,
// 0x80004005, becomes -2147467259 and counts as failed, while positive codes count as success.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// Carries a 16-bit number in a pointer: 101 becomes address 101. The receiver has to recognise
// such small values before treating the name as text, since reading through them would crash.
#define MAKEINTRESOURCEW(id)                                                                       \
    (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))))
#define IDC_ARROW MAKEINTRESOURCEW(32512)
// A reserved key value, not an address; it is to be compared, never dereferenced.
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))

HMODULE GetModuleHandleW(LPCWSTR moduleName);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
ATOM RegisterClassW(const WNDCLASSW *windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
HWND CreateWindowExW(DWORD exStyle,
                     LPCWSTR className,
                     LPCWSTR windowName,
                     DWORD style,
                     int x,
                     int y,
                     int width,
                     int height,
                     HWND parent,
                     HMENU menu,
                     HINSTANCE instance,
                     LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL SetForegroundWindow(HWND window);
HWND SetParent(HWND child, HWND newParent);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
HWND SetFocus(HWND window);
BOOL GetClientRect(HWND window, RECT *rect);
BOOL GetWindowRect(HWND window, RECT *rect);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Returns the window procedure's result, so the caller waits for the handling; PostMessageW only
// queues the message and returns.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Safe from any thread, as on Windows.
BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exitCode);
BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG *message);
LRESULT DispatchMessageW(const MSG *message);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
// The screen's rectangle and its work area (without panels), in physical pixels.
BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info);

HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

LSTATUS RegGetValueW(HKEY key,
                     LPCWSTR subKey,
                     LPCWSTR value,
                     DWORD flags,
                     LPDWORD type,
                     PVOID data,
                     LPDWORD dataSize);
HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD dataSize);

BOOL AttachConsole(DWORD processId);
BOOL AllocConsole();
BOOL IsDebuggerPresent();

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();
void CoTaskMemFree(LPVOID memory);
// On Windows the returned path belongs to the caller, who releases it with CoTaskMemFree.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folderId, DWORD flags, void *token, PWSTR *path);

LPWSTR GetCommandLineW();
// On Windows the pointer array and its strings share one block, so a single LocalFree on the array
// releases them all.
LPWSTR *CommandLineToArgvW(LPCWSTR commandLine, int *argumentCount);
HLOCAL LocalFree(HLOCAL memory);
// On Windows, multiByteLength 0 asks for the needed size in bytes, and wideLength -1 reads up to
// and including the terminator. With CP_UTF8, defaultChar and usedDefaultChar must be null.
int WideCharToMultiByte(UINT codePage,
                        DWORD flags,
                        LPCWSTR wideText,
                        int wideLength,
                        LPSTR multiByteText,
                        int multiByteLength,
                        LPCSTR defaultChar,
                        LPBOOL usedDefaultChar);

// The C runtime's console helpers. "CONOUT$" is the terminal the process already writes to.
int freopen_s(FILE **result, const char *fileName, const char *mode, FILE *stream);
int _dup2(int from, int to);
int _fileno(FILE *stream);

// An overload for char16_t, since the C library's version takes wchar_t, which has 32 bits on
// Linux. Counts UTF-16 units, not characters: one emoji outside the basic plane counts as 2. The
// text must be non-null and end in 0.
inline std::size_t wcslen(const WCHAR *text)
{
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}
