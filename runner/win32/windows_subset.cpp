/*
 * Provides on top of Qt the part of the Win32 API that the runner calls: top-level windows are
 * widgets, and their Qt events reach the registered window procedure as window messages.
 * CreateWindowExW puts a window into the live set and DestroyWindow takes it out; functions that
 * look a handle up through topLevel then treat it as unknown. Posted messages of all windows wait
 * in one queue, and GetMessageW lets Qt deliver its events whenever that queue is empty. The queue
 * has a mutex because workers post to it; the hooks, the class table and the registry helpers have
 * none and belong to the window thread.
 */
#include "win32/windows_subset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include "win32/win32_test_hooks.h"

using namespace Qt::StringLiterals;

const KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

namespace dazz::runner::win32 {
namespace {

QString fromWide(LPCWSTR text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// A top-level window of CreateWindowExW: a widget whose Qt events become window messages.
// Its rectangle is kept in physical pixels, as Windows gives it to a per-monitor aware
// program; the widget's geometry is that divided by the screen's device pixel ratio.
class SubsetWindow final : public QWidget
{
public:
    SubsetWindow(WNDPROC procedure, const QString &title)
        : m_procedure(procedure)
    {
        // The widget's life ends in DestroyWindow through deleteLater, so Qt must not delete it on
        // close as well.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setWindowTitle(title);
    }

    // The handle is the address of the QWidget part; topLevel and anyWidget cast it back through
    // the same type.
    HWND handle() { return reinterpret_cast<HWND>(static_cast<QWidget *>(this)); }

    // Calls the procedure at once, past the message queue. A class without a procedure answers 0,
    // which CreateWindowExW takes as a refusal of WM_NCCREATE.
    LRESULT send(UINT message, WPARAM wparam, LPARAM lparam)
    {
        return m_procedure ? m_procedure(handle(), message, wparam, lparam) : 0;
    }

    LONG_PTR userData = 0;
    // Set at the start of DestroyWindow, while the widget itself lives on until deleteLater takes
    // effect. The Qt event handlers test it, so hiding the widget and late events send no more
    // messages to the procedure.
    bool destroyed = false;
    std::map<DWORD, std::vector<std::uint8_t>> dwmAttributes;

    qreal ratio() const
    {
        const QScreen *where = screen();
        return where ? where->devicePixelRatio() : 1.0;
    }

    // The rectangle is the outer frame, title bar included, as CreateWindowExW and MoveWindow
    // take it; Qt's geometry is the client area, so placing by it put the title bar above the
    // screen. The window manager's frame is known only once it is shown; until then the
    // client takes the whole rectangle.
    void placePhysical(int x, int y, int width, int height)
    {
        m_rect = RECT{x, y, x + width, y + height};
        fitToFrame();
    }

    RECT rect() const { return m_rect; }

    // Taken from the widget, not from m_rect: a client of 632 by 326 logical units at ratio 2
    // gives 1264 by 652.
    RECT clientRect() const
    {
        const qreal r = ratio();
        return RECT{0, 0, qRound(this->width() * r), qRound(this->height() * r)};
    }

    // The native window does not exist before the widget is first shown, hence the call from
    // showEvent. m_watching keeps a second show from connecting again, which would send each
    // WM_DPICHANGED twice.
    void watchScreen()
    {
        if (m_watching || windowHandle() == nullptr)
            return;
        m_watching = true;
        m_lastRatio = ratio();
        connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen *now) {
            if (now == nullptr || destroyed)
                return;
            // Going from ratio 1.0 to 1.5 gives a factor of 1.5 and a dpi of 144, and an outer
            // size of 800 by 600 is suggested as 1200 by 900 with the same top left corner. m_rect
            // is not changed here: the window procedure has to apply the suggestion, for example
            // with MoveWindow.
            const qreal factor = now->devicePixelRatio() / m_lastRatio;
            m_lastRatio = now->devicePixelRatio();
            const int dpi = qRound(96.0 * now->devicePixelRatio());
            RECT suggested{m_rect.left,
                           m_rect.top,
                           m_rect.left + qRound((m_rect.right - m_rect.left) * factor),
                           m_rect.top + qRound((m_rect.bottom - m_rect.top) * factor)};
            // The dpi goes into both halves of wParam, for x and y: 144 gives 144 | (144 << 16) =
            // 9437328. The suggested rectangle is a local, so the procedure may read it only
            // during this call.
            send(WM_DPICHANGED,
                 static_cast<WPARAM>(dpi | (dpi << 16)),
                 reinterpret_cast<LPARAM>(&suggested));
        });
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Windows asks the window procedure; DefWindowProcW destroys the window
        event->ignore();
        if (!destroyed)
            send(WM_CLOSE, 0, 0);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (destroyed)
            return;
        // A resize made by fitToFrame already comes from m_rect; reading the geometry back would
        // replace the requested rectangle by a rounded one. WM_SIZE below is sent in either case.
        if (!m_placing && (m_frameFitted || !hasFrame()))
            takeOuterRect();
        // WM_SIZE carries the client area's size, as on Windows
        const RECT client = clientRect();
        const auto w = static_cast<WPARAM>(client.right);
        const auto h = static_cast<WPARAM>(client.bottom);
        // Width in the low 16 bits, height above them: 1264 by 652 gives 1264 | (652 << 16) =
        // 42730736.
        send(WM_SIZE, 0, static_cast<LPARAM>(w | (h << 16)));
    }

    void moveEvent(QMoveEvent *event) override
    {
        QWidget::moveEvent(event);
        if (destroyed || m_placing)
            return;
        // the window manager framed the window: the client shrinks into the outer rectangle
        if (!m_frameFitted && hasFrame()) {
            fitToFrame();
            return;
        }
        if (m_frameFitted || !hasFrame())
            takeOuterRect();
    }

    // The first point where the native window is there, and perhaps its frame. A frame that the
    // window manager adds later is caught by moveEvent.
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        watchScreen();
        if (!m_frameFitted && hasFrame())
            fitToFrame();
    }

    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (destroyed)
            return;
        // Qt reports gaining and losing activation with the same event, so the window's present
        // state tells which it was.
        if (event->type() == QEvent::ActivationChange)
            send(WM_ACTIVATE, isActiveWindow() ? 1 : 0, 0);
    }

    // Tells the procedure of a desktop theme change before QWidget handles the event. Both message
    // parameters are 0 and carry no colour.
    bool event(QEvent *event) override
    {
        if (!destroyed && event->type() == QEvent::ThemeChange)
            send(WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        return QWidget::event(event);
    }

private:
    // Zero margins mean either that the window manager has not framed the window yet or that it
    // never will; the callers cannot tell these apart and treat both as frameless.
    bool hasFrame() const
    {
        const QWindow *native = windowHandle();
        return native != nullptr && !native->frameMargins().isNull();
    }

    // Qt's frame position and client size from the outer rectangle and the frame we know.
    void fitToFrame()
    {
        const qreal r = ratio();
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        m_frameFitted = !frame.isNull();
        // For an outer 1280 by 720 at ratio 2 with a frame of 4 left, 4 right, 30 top and 4
        // bottom, the client gets 640 - 8 = 632 by 360 - 34 = 326.
        const int width = qRound((m_rect.right - m_rect.left) / r) - frame.left() - frame.right();
        const int height = qRound((m_rect.bottom - m_rect.top) / r) - frame.top() - frame.bottom();
        // move() and resize() raise moveEvent and resizeEvent, for a visible widget before they
        // return. The flag stops those handlers from overwriting m_rect or calling this method
        // again.
        m_placing = true;
        // move() places the frame, resize() sizes the client
        move(qRound(m_rect.left / r), qRound(m_rect.top / r));
        // A rectangle smaller than its own frame would give a size of zero or less, so at least
        // one unit is kept.
        resize(std::max(1, width), std::max(1, height));
        m_placing = false;
    }

    // The outer rectangle after the user or the window manager moved or resized the window;
    // only once the frame is fitted (or there is none), before that Qt's frame is not ours.
    void takeOuterRect()
    {
        const qreal r = ratio();
        const QRect outer = frameGeometry();
        // The far edges are left plus width and top plus height because QRect::right() and
        // bottom() are one less: a frame at 10 that is 640 wide ends at 650 here, not at 649.
        m_rect = RECT{qRound(outer.left() * r),
                      qRound(outer.top() * r),
                      qRound((outer.left() + outer.width()) * r),
                      qRound((outer.top() + outer.height()) * r)};
    }

    WNDPROC m_procedure;
    RECT m_rect{0, 0, 0, 0};
    bool m_placing = false;
    // Whether the last fitToFrame saw a real frame. While it is false and a frame exists, m_rect
    // keeps the requested rectangle.
    bool m_frameFitted = false;
    bool m_watching = false;
    // The ratio before a screen change; the signal brings only the new screen, so the old ratio
    // has to be kept for the factor.
    qreal m_lastRatio = 1.0;
};

// The values the test hooks set and the calls they count. resetForTest assigns a fresh object, so
// the initial values here are the defaults it restores.
struct Hooks
{
    std::optional<std::u16string> commandLine;
    bool parentConsole = true;
    bool debugger = false;
    bool failNextCreate = false;
    std::string registryFile;
    CallCounts counts;
};

// A local static is made on first use, so it is ready even for a caller that runs during static
// initialisation.
Hooks &hooks()
{
    static Hooks value;
    return value;
}

std::map<std::u16string, WNDCLASSW> &classes()
{
    static std::map<std::u16string, WNDCLASSW> value;
    return value;
}

// Posted messages and the live windows they may go to; guarded because PostMessageW is called
// from worker threads.
struct MessageQueue
{
    std::mutex mutex;
    std::deque<MSG> messages;
    // Kept beside the messages under the same mutex, so PostMessageW can test its target and
    // append in one step while the window thread may be destroying that window.
    std::set<HWND> live;
};

MessageQueue &queue()
{
    static MessageQueue value;
    return value;
}

// Looks the handle up without dereferencing it, so the handle of a destroyed window or a child
// widget gives null. The lock ends with the return, before a caller sends a message, because the
// procedure may call functions that take the same mutex. The pointer is therefore good only on the
// window thread, where windows are destroyed.
SubsetWindow *topLevel(HWND window)
{
    MessageQueue &q = queue();
    const std::lock_guard lock(q.mutex);
    if (window == nullptr || q.live.count(window) == 0)
        return nullptr;
    return static_cast<SubsetWindow *>(reinterpret_cast<QWidget *>(window));
}

// Any window: a top-level one of ours or a child widget such as the engine's view.
QWidget *anyWidget(HWND window)
{
    // Nothing is looked up, unlike in topLevel: the handle must be null or belong to a widget that
    // still exists.
    return reinterpret_cast<QWidget *>(window);
}

std::u16string currentCommandLine()
{
    if (hooks().commandLine)
        return *hooks().commandLine;
    std::u16string line;
    const QStringList arguments = QCoreApplication::arguments();
    for (const QString &argument : arguments) {
        if (!line.empty())
            line += u' ';
        // Without quotes an empty argument would vanish and one with a space would be split in
        // two. As an example, a b"c is written as "a b\"c".
        if (argument.isEmpty() || argument.contains(u' ') || argument.contains(u'"')) {
            QString quoted = argument;
            quoted.replace(u"\""_s, u"\\\""_s);
            line += u'"' + quoted.toStdU16String() + u'"';
        } else {
            line += argument.toStdU16String();
        }
    }
    return line;
}

std::string registryPath()
{
    // Worked out anew at each call, so a changed hook or environment counts from the next read or
    // write on.
    if (!hooks().registryFile.empty())
        return hooks().registryFile;
    const QByteArray fromEnvironment = qgetenv("DAZZ_WIN32_REGISTRY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment.toStdString();
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + u"/DazzLoom/win32-registry.txt"_s;
    return path.toStdString();
}

// One line per value: "HKCU\<sub key>\<name>=dword:<number>", keys compared without case as
// Windows does.
std::string registryKey(const std::u16string &subKey, const std::u16string &name)
{
    const QString key =
        u"HKCU\\"_s + QString::fromStdU16String(subKey) + u'\\' + QString::fromStdU16String(name);
    return key.toLower().toStdString();
}

std::map<std::string, std::string> readRegistry()
{
    std::map<std::string, std::string> values;
    std::ifstream in(registryPath());
    std::string line;
    // A file that cannot be opened gives an empty map. Lines without '=' are left out, and since
    // writeRegistry writes back what was read here, they are gone after the next write. Of two
    // keys that differ only in case the later line wins.
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            values[QString::fromStdString(line.substr(0, equals)).toLower().toStdString()] =
                line.substr(equals + 1);
    }
    return values;
}

void writeRegistry(const std::map<std::string, std::string> &values)
{
    const std::string path = registryPath();
    const auto slash = path.rfind('/');
    // ofstream creates the file but not its folder, so the folder has to be made first.
    if (slash != std::string::npos)
        QDir().mkpath(QString::fromStdString(path.substr(0, slash)));
    std::ofstream out(path, std::ios::trunc);
    for (const auto &[key, value] : values)
        out << key << '=' << value << '\n';
}

// Reached through the pointer that GetProcAddress hands out, so its signature must stay the one
// callers cast that pointer to.
BOOL WINAPI enableNonClientDpiScaling(HWND)
{
    ++hooks().counts.enableNonClientDpiScaling;
    return TRUE;
}

// The number is only compared, never used as an address.
HMODULE fakeHandle(std::uintptr_t value)
{
    return reinterpret_cast<HMODULE>(value);
}

} // namespace

void setCommandLine(std::u16string commandLine)
{
    hooks().commandLine = std::move(commandLine);
}

void setParentConsole(bool present)
{
    hooks().parentConsole = present;
}

void setDebuggerPresent(bool present)
{
    hooks().debugger = present;
}

CallCounts callCounts()
{
    return hooks().counts;
}

void setRegistryFile(std::string path)
{
    hooks().registryFile = std::move(path);
}

void setRegistryDword(const std::u16string &subKey,
                      const std::u16string &name,
                      std::optional<DWORD> value)
{
    auto values = readRegistry();
    // The whole file is read and written back, so the other values are kept. The number is stored
    // in decimal, which is how RegGetValueW parses it.
    if (value)
        values[registryKey(subKey, name)] = "dword:" + std::to_string(*value);
    else
        values.erase(registryKey(subKey, name));
    writeRegistry(values);
}

std::optional<std::vector<std::uint8_t>> dwmAttribute(HWND window, DWORD attribute)
{
    SubsetWindow *target = topLevel(window);
    if (target == nullptr)
        return std::nullopt;
    const auto found = target->dwmAttributes.find(attribute);
    if (found == target->dwmAttributes.end())
        return std::nullopt;
    return found->second;
}

void failNextCreateWindow()
{
    hooks().failNextCreate = true;
}

bool isClassRegistered(const std::u16string &className)
{
    return classes().count(className) != 0;
}

int liveWindowCount()
{
    MessageQueue &q = queue();
    const std::lock_guard lock(q.mutex);
    return static_cast<int>(q.live.size());
}

bool pumpMessages(int *exitCode)
{
    // processEvents does not by itself free widgets given to deleteLater at this loop level, so
    // their delete events are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::deque<MSG> waiting;
    {
        MessageQueue &q = queue();
        const std::lock_guard lock(q.mutex);
        // Taking the whole queue out frees the mutex before any procedure runs, as procedures may
        // post messages or look windows up. What they post waits for the next call, so a window
        // that keeps posting to itself cannot hold this loop for ever.
        waiting.swap(q.messages);
    }
    for (const MSG &message : waiting) {
        // Messages behind WM_QUIT in the same batch are dropped with it.
        if (message.message == WM_QUIT) {
            if (exitCode != nullptr)
                *exitCode = static_cast<int>(message.wParam);
            return false;
        }
        DispatchMessageW(&message);
    }
    return true;
}

void resetForTest()
{
    // The chosen registry file outlives the reset, so a test does not fall back to the user's own
    // file. Live windows and registered classes are not touched either.
    const std::string keptRegistry = hooks().registryFile;
    hooks() = Hooks{};
    hooks().registryFile = keptRegistry;
    MessageQueue &q = queue();
    const std::lock_guard lock(q.mutex);
    q.messages.clear();
}

} // namespace dazz::runner::win32

using namespace dazz::runner::win32;

HMODULE GetModuleHandleW(LPCWSTR)
{
    return fakeHandle(0x400000);
}

HICON LoadIconW(HINSTANCE, LPCWSTR)
{
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x101));
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR)
{
    return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x7F00));
}

ATOM RegisterClassW(const WNDCLASSW *windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr)
        return 0;
    const std::u16string name(windowClass->lpszClassName);
    if (classes().count(name) != 0)
        return 0; // ERROR_CLASS_ALREADY_EXISTS
    // The key is a copy of the name, so lookups do not depend on the caller's text. The stored
    // structure is a shallow copy: the pointers in it remain the caller's.
    classes()[name] = *windowClass;
    // The table already holds the new class, so the first atom is 0xC001; 0 is kept for failure.
    return static_cast<ATOM>(0xC000 + classes().size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    return className != nullptr && classes().erase(std::u16string(className)) != 0 ? TRUE : FALSE;
}

// Runs both creation messages before it returns. The window starts hidden and needs ShowWindow;
// the two style values have no effect on the widget and only reach the procedure through
// CREATESTRUCTW.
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
                     LPVOID param)
{
    if (hooks().failNextCreate) {
        hooks().failNextCreate = false;
        return nullptr;
    }
    if (className == nullptr || classes().count(std::u16string(className)) == 0)
        return nullptr;
    const WNDCLASSW &windowClass = classes()[std::u16string(className)];
    auto *window = new SubsetWindow(windowClass.lpfnWndProc, fromWide(windowName));
    window->placePhysical(x, y, width, height);
    const HWND handle = window->handle();
    {
        MessageQueue &q = queue();
        const std::lock_guard lock(q.mutex);
        // The handle must be live before WM_NCCREATE, or the procedure could not store its user
        // data with SetWindowLongPtrW during that message.
        q.live.insert(handle);
    }
    // Lives only for the two messages below. It carries param, through which the creator can pass
    // the procedure a pointer to its own object.
    CREATESTRUCTW create{param,
                         instance,
                         menu,
                         parent,
                         height,
                         width,
                         y,
                         x,
                         static_cast<LONG>(style),
                         windowName,
                         className,
                         exStyle};
    const auto createLparam = reinterpret_cast<LPARAM>(&create);
    // FALSE from the first message or -1 from the second refuses the window; after a refused
    // WM_NCCREATE, WM_CREATE is not sent. DestroyWindow still sends WM_DESTROY and WM_NCDESTROY,
    // so the procedure has to cope with them for a window that was never fully made.
    if (window->send(WM_NCCREATE, 0, createLparam) == FALSE
        || window->send(WM_CREATE, 0, createLparam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

// Does its work once for a window: a second call, such as one made from WM_DESTROY, finds
// destroyed set and returns FALSE. The handle stays live through both messages, so the procedure
// can still read its user data in them.
BOOL DestroyWindow(HWND window)
{
    SubsetWindow *target = topLevel(window);
    if (target == nullptr || target->destroyed)
        return FALSE;
    target->destroyed = true;
    target->hide();
    target->send(WM_DESTROY, 0, 0);
    target->send(WM_NCDESTROY, 0, 0);
    {
        MessageQueue &q = queue();
        const std::lock_guard lock(q.mutex);
        // From here on PostMessageW fails for this window, which is what makes UiTaskQueue drop
        // its tasks. Messages already queued stay, and DispatchMessageW ignores them when it finds
        // no live window.
        q.live.erase(window);
    }
    // later: this may run inside one of the widget's own event handlers
    target->deleteLater();
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return topLevel(window) != nullptr ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command)
{
    QWidget *target = topLevel(window);
    if (target == nullptr)
        target = anyWidget(window);
    if (target == nullptr)
        return FALSE;
    // The result tells whether the window was visible before, not whether the call worked.
    // SW_RESTORE brings back a minimized window; otherwise each command but SW_HIDE simply shows
    // it.
    const bool wasVisible = target->isVisible();
    if (command == SW_RESTORE && target->isMinimized())
        target->showNormal();
    else
        target->setVisible(command != SW_HIDE);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    const QWidget *target = topLevel(window);
    return target != nullptr && target->isMinimized() ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window)
{
    QWidget *target = topLevel(window);
    if (target == nullptr)
        return FALSE;
    // raise() puts the window on top and activateWindow() asks for the keyboard. TRUE means that
    // this was asked for; the window manager may still refuse.
    target->raise();
    target->activateWindow();
    return TRUE;
}

BOOL IsWindowVisible(HWND window)
{
    const QWidget *target = anyWidget(window);
    return target != nullptr && target->isVisible() ? TRUE : FALSE;
}

HWND SetParent(HWND child, HWND newParent)
{
    QWidget *widget = anyWidget(child);
    if (widget == nullptr)
        return nullptr;
    QWidget *previous = widget->parentWidget();
    // Qt hides a widget when its parent changes, so it has to be shown again afterwards.
    widget->setParent(anyWidget(newParent));
    widget->show(); // a child window is shown with its parent
    return reinterpret_cast<HWND>(previous);
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    if (SubsetWindow *target = topLevel(window)) {
        target->placePhysical(x, y, width, height);
        return TRUE;
    }
    QWidget *widget = anyWidget(window);
    if (widget == nullptr)
        return FALSE;
    const QWidget *top = widget->window();
    // A child has no screen ratio of its own to go by, so its top-level window's is used: at ratio
    // 1.5 a view of 1200 by 900 physical pixels becomes 800 by 600 in Qt's units.
    const qreal r = top && top->screen() ? top->screen()->devicePixelRatio() : 1.0;
    widget->setGeometry(qRound(x / r), qRound(y / r), qRound(width / r), qRound(height / r));
    return TRUE;
}

// Position and size are both applied; the window to insert after and the flags are not looked at.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT)
{
    return MoveWindow(window, x, y, cx, cy, TRUE);
}

HWND SetFocus(HWND window)
{
    QWidget *widget = anyWidget(window);
    if (widget == nullptr)
        return nullptr;
    // a child window that gets the focus hands it to its own focused part, as the engine's
    // view does with its focused field; taking it itself lost the field's focus at every
    // activation of the window
    QWidget *inner = widget->window()->focusWidget();
    if (inner != nullptr && widget->isAncestorOf(inner))
        inner->setFocus(Qt::ActiveWindowFocusReason);
    else
        widget->setFocus();
    // The window that had the focus before is not reported, so a null result does not mean
    // failure.
    return nullptr;
}

// Only live top-level windows get an answer; for a child widget the caller's rectangle stays as it
// was.
BOOL GetClientRect(HWND window, RECT *rect)
{
    if (rect == nullptr)
        return FALSE;
    if (SubsetWindow *target = topLevel(window)) {
        *rect = target->clientRect();
        return TRUE;
    }
    return FALSE;
}

BOOL GetWindowRect(HWND window, RECT *rect)
{
    SubsetWindow *target = topLevel(window);
    if (target == nullptr || rect == nullptr)
        return FALSE;
    *rect = target->rect();
    return TRUE;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_NCCREATE:
        // CreateWindowExW takes 0 from this message as a refusal, so a procedure that passes it on
        // needs TRUE from here. WM_CREATE falls to the default 0, which means success.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    SubsetWindow *target = topLevel(window);
    if (target == nullptr || index != GWLP_USERDATA)
        return 0;
    // The value before is returned, so 0 can mean an empty slot as well as a handle or index that
    // was not accepted.
    const LONG_PTR previous = target->userData;
    target->userData = value;
    return previous;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    const SubsetWindow *target = topLevel(window);
    return target != nullptr && index == GWLP_USERDATA ? target->userData : 0;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    SubsetWindow *target = topLevel(window);
    return target != nullptr ? target->send(message, wparam, lparam) : 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    MessageQueue &q = queue();
    {
        const std::lock_guard lock(q.mutex);
        if (window != nullptr && q.live.count(window) == 0)
            return FALSE; // ERROR_INVALID_WINDOW_HANDLE
        // A null window is allowed: PostQuitMessage queues WM_QUIT that way, and DispatchMessageW
        // ignores other such messages.
        q.messages.push_back(MSG{window, message, wparam, lparam, 0, POINT{0, 0}});
    }
    // wakes a GetMessageW that waits in Qt's event loop; wakeUp is thread-safe
    if (QCoreApplication *application = QCoreApplication::instance()) {
        if (QAbstractEventDispatcher *dispatcher =
                QAbstractEventDispatcher::instance(application->thread()))
            dispatcher->wakeUp();
    }
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    // WM_QUIT goes to the end of the queue, so messages posted earlier are still dispatched before
    // the loop ends.
    PostMessageW(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL GetMessageW(LPMSG message, HWND, UINT, UINT)
{
    MessageQueue &q = queue();
    for (;;) {
        {
            const std::lock_guard lock(q.mutex);
            if (!q.messages.empty()) {
                *message = q.messages.front();
                q.messages.pop_front();
                // The window and range filters are not applied. The result is TRUE or, for
                // WM_QUIT, FALSE, and not the -1 that Windows gives for an error, so a loop that
                // compares with 0 ends properly.
                return message->message == WM_QUIT ? FALSE : TRUE;
            }
        }
        // widgets closed with deleteLater go now, as Windows frees destroyed windows at once
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Waits with the mutex released, or a worker in PostMessageW would block and nothing could
        // end the wait. Qt events handled here may have queued messages, so the loop looks at the
        // queue again.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Keys reach the widgets as Qt events, so there is no key message to translate.
BOOL TranslateMessage(const MSG *)
{
    return FALSE;
}

LRESULT DispatchMessageW(const MSG *message)
{
    if (message == nullptr)
        return 0;
    SubsetWindow *target = topLevel(message->hwnd);
    return target != nullptr ? target->send(message->message, message->wParam, message->lParam) : 0;
}

HMONITOR MonitorFromPoint(POINT point, DWORD)
{
    QScreen *screen = nullptr;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *candidate : screens) {
        // The point is in physical pixels while Qt gives logical units, so origin and size are
        // both scaled: 1280 by 720 at ratio 1.5 covers 1920 by 1080.
        const QRect physical(candidate->geometry().topLeft() * candidate->devicePixelRatio(),
                             candidate->geometry().size() * candidate->devicePixelRatio());
        if (physical.contains(QPoint(point.x, point.y))) {
            screen = candidate;
            break;
        }
    }
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen(); // the nearest one, for a single screen
    return reinterpret_cast<HMONITOR>(screen);
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info)
{
    auto *screen = reinterpret_cast<QScreen *>(monitor);
    // The pointer is compared with Qt's present screens before it is used, which catches the
    // handle of a screen that has been removed since. cbSize must be filled in by the caller.
    if (screen == nullptr || info == nullptr || info->cbSize < sizeof(MONITORINFO)
        || !QGuiApplication::screens().contains(screen))
        return FALSE;
    const qreal r = screen->devicePixelRatio();
    const auto physical = [r](const QRect &logical) {
        // Right and bottom lie one past the last pixel: left 0 and width 1280 at ratio 1.5 give
        // 1920.
        return RECT{qRound(logical.left() * r),
                    qRound(logical.top() * r),
                    qRound((logical.left() + logical.width()) * r),
                    qRound((logical.top() + logical.height()) * r)};
    };
    info->rcMonitor = physical(screen->geometry());
    info->rcWork = physical(screen->availableGeometry());
    info->dwFlags = screen == QGuiApplication::primaryScreen() ? 1 : 0; // MONITORINFOF_PRIMARY
    return TRUE;
}

HMODULE LoadLibraryA(LPCSTR fileName)
{
    // The one library known here, in any letter case. Its handle serves only for GetProcAddress to
    // recognise.
    if (fileName != nullptr
        && QString::fromUtf8(fileName).compare(u"user32.dll"_s, Qt::CaseInsensitive) == 0)
        return fakeHandle(0x7FF00000);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (module == fakeHandle(0x7FF00000) && procName != nullptr
        && std::strcmp(procName, "EnableNonClientDpiScaling") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&enableNonClientDpiScaling));
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    return module != nullptr ? TRUE : FALSE;
}

LSTATUS RegGetValueW(HKEY key,
                     LPCWSTR subKey,
                     LPCWSTR value,
                     DWORD flags,
                     LPDWORD type,
                     PVOID data,
                     LPDWORD dataSize)
{
    if (key != HKEY_CURRENT_USER || subKey == nullptr || value == nullptr)
        return ERROR_FILE_NOT_FOUND;
    const auto values = readRegistry();
    const auto found = values.find(registryKey(subKey, value));
    if (found == values.end())
        return ERROR_FILE_NOT_FOUND;
    const std::string &stored = found->second;
    // A value of another kind is a type error for a caller that accepts a DWORD, and counts as
    // missing for others.
    if (stored.rfind("dword:", 0) != 0)
        return (flags & RRF_RT_REG_DWORD) == RRF_RT_REG_DWORD ? ERROR_UNSUPPORTED_TYPE
                                                              : ERROR_FILE_NOT_FOUND;
    DWORD number = 0;
    // Six characters are the length of "dword:", so "dword:1" is read as 1. Text that is not a
    // number gives 0.
    std::istringstream(stored.substr(6)) >> number;
    if (type != nullptr)
        *type = REG_DWORD;
    if (data != nullptr) {
        // Without data the call just tells type and size. A buffer that is too small is not
        // written to; the caller gets the size it needs and can call again.
        if (dataSize == nullptr || *dataSize < sizeof(DWORD)) {
            if (dataSize != nullptr)
                *dataSize = sizeof(DWORD);
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, &number, sizeof number);
    }
    if (dataSize != nullptr)
        *dataSize = sizeof(DWORD);
    return ERROR_SUCCESS;
}

HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD dataSize)
{
    SubsetWindow *target = topLevel(window);
    if (target == nullptr || data == nullptr)
        return E_FAIL;
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    // The bytes are copied and nothing is drawn; a later call for the same attribute replaces
    // them, and dwmAttribute reads them back.
    target->dwmAttributes[attribute] = std::vector<std::uint8_t>(bytes, bytes + dataSize);
    return S_OK;
}

BOOL AttachConsole(DWORD)
{
    ++hooks().counts.attachConsole;
    // Nothing is attached: the hook decides the answer. After FALSE, RunnerMain opens a console of
    // its own only if a debugger is there.
    return hooks().parentConsole ? TRUE : FALSE;
}

BOOL AllocConsole()
{
    ++hooks().counts.allocConsole;
    return TRUE;
}

BOOL IsDebuggerPresent()
{
    return hooks().debugger ? TRUE : FALSE;
}

HRESULT CoInitializeEx(LPVOID, DWORD)
{
    ++hooks().counts.coInitialize;
    return S_OK;
}

void CoUninitialize()
{
    ++hooks().counts.coUninitialize;
}

void CoTaskMemFree(LPVOID memory)
{
    // Pairs with the malloc in SHGetKnownFolderPath, whose caller owns the returned text.
    std::free(memory);
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folderId, DWORD, void *, PWSTR *path)
{
    if (path == nullptr)
        return E_FAIL;
    *path = nullptr;
    // The result is already null here, so after a failure below the caller may still pass it to
    // CoTaskMemFree. Only the one folder id is known.
    if (std::memcmp(&folderId, &FOLDERID_LocalAppData, sizeof(GUID)) != 0)
        return E_FAIL;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        return E_FAIL;
    const std::u16string wide = folder.toStdU16String();
    // The extra unit holds the terminating zero, which c_str() provides for the copy.
    auto *buffer = static_cast<WCHAR *>(std::malloc((wide.size() + 1) * sizeof(WCHAR)));
    if (buffer == nullptr)
        return E_FAIL;
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    *path = buffer;
    return S_OK;
}

LPWSTR GetCommandLineW()
{
    // Static because the caller gets a bare pointer that it does not free. The next call rebuilds
    // the text, so a pointer from an earlier call must not be used after it.
    static std::u16string line;
    line = currentCommandLine();
    return line.data();
}

LPWSTR *CommandLineToArgvW(LPCWSTR commandLine, int *argumentCount)
{
    if (commandLine == nullptr || argumentCount == nullptr)
        return nullptr;
    // Windows' rules: 2n backslashes before a quote give n and toggle quoting, 2n+1 give n and
    // a literal quote; other backslashes stay as they are.
    std::vector<std::u16string> arguments;
    std::u16string current;
    bool inArgument = false;
    bool quoted = false;
    for (const WCHAR *p = commandLine; *p != 0;) {
        // Blanks separate arguments only outside quotes. A run of them adds no empty arguments, as
        // inArgument is already false after the first.
        if (!quoted && (*p == u' ' || *p == u'\t')) {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
            ++p;
            continue;
        }
        // Set before the character is looked at, so a bare pair of quotes still makes an empty
        // argument.
        inArgument = true;
        if (*p == u'\\') {
            std::size_t slashes = 0;
            while (*p == u'\\') {
                ++slashes;
                ++p;
            }
            if (*p == u'"') {
                // Three backslashes and a quote give one backslash and a literal quote. Two
                // backslashes and a quote give one backslash, and the quote is left for the next
                // round, where it toggles quoting.
                current.append(slashes / 2, u'\\');
                if (slashes % 2 == 1) {
                    current += u'"';
                    ++p;
                }
            } else {
                current.append(slashes, u'\\');
            }
            continue;
        }
        if (*p == u'"') {
            quoted = !quoted;
            ++p;
            continue;
        }
        current += *p++;
    }
    // The last argument has no blank after it; one whose quote is never closed is kept too.
    if (inArgument)
        arguments.push_back(current);

    // one block, freed with LocalFree: the pointer table, then the texts
    std::size_t bytes = (arguments.size() + 1) * sizeof(LPWSTR);
    for (const auto &argument : arguments)
        bytes += (argument.size() + 1) * sizeof(WCHAR);
    // For the arguments a and bc with 8-byte pointers, three table slots take 24 bytes and the
    // texts with their zeros 4 + 6, so 34 in all.
    auto *block = static_cast<std::uint8_t *>(std::malloc(bytes));
    if (block == nullptr)
        return nullptr;
    auto *table = reinterpret_cast<LPWSTR *>(block);
    auto *text = reinterpret_cast<WCHAR *>(block + (arguments.size() + 1) * sizeof(LPWSTR));
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        table[i] = text;
        std::memcpy(text, arguments[i].c_str(), (arguments[i].size() + 1) * sizeof(WCHAR));
        text += arguments[i].size() + 1;
    }
    // The extra slot ends the table with null, as in argv, and is not part of the count.
    table[arguments.size()] = nullptr;
    *argumentCount = static_cast<int>(arguments.size());
    return table;
}

HLOCAL LocalFree(HLOCAL memory)
{
    // One call frees the pointer table and the texts, since CommandLineToArgvW puts them in one
    // block. Null is the sign of success.
    std::free(memory);
    return nullptr;
}

int WideCharToMultiByte(UINT codePage,
                        DWORD flags,
                        LPCWSTR wideText,
                        int wideLength,
                        LPSTR multiByteText,
                        int multiByteLength,
                        LPCSTR,
                        LPBOOL)
{
    if (codePage != CP_UTF8 || wideText == nullptr)
        return 0;
    // A negative length means up to and including the terminating zero, so abc converts to 4 bytes
    // with -1 but to 3 with a length of 3.
    const std::size_t length =
        wideLength < 0 ? wcslen(wideText) + 1 : static_cast<std::size_t>(wideLength);
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        char32_t code = wideText[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && wideText[i + 1] >= 0xDC00
            && wideText[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // second half is used up, so the index moves on once more.
            code = 0x10000 + ((code - 0xD800) << 10) + (wideText[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Half of a pair without its partner: with the flag the whole call fails, without it
            // the replacement character is written.
            if ((flags & WC_ERR_INVALID_CHARS) != 0)
                return 0; // ERROR_NO_UNICODE_TRANSLATION
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes 0xE2 0x82 0xAC.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // A length of 0 asks for the size needed and writes nothing, which is how Utf8FromUtf16
    // measures first.
    if (multiByteLength == 0)
        return static_cast<int>(out.size());
    // Too small a buffer fails as a whole; no part of the text is written.
    if (multiByteText == nullptr || static_cast<std::size_t>(multiByteLength) < out.size())
        return 0; // ERROR_INSUFFICIENT_BUFFER
    std::memcpy(multiByteText, out.data(), out.size());
    return static_cast<int>(out.size());
}

int freopen_s(FILE **result, const char *fileName, const char *mode, FILE *stream)
{
    // This is the Windows name of the console. Opening it here would create an ordinary file of
    // that name and send the output there, so the stream stays as it is and success is reported.
    if (fileName != nullptr && std::strcmp(fileName, "CONOUT$") == 0) {
        if (result != nullptr)
            *result = stream;
        return 0;
    }
    FILE *reopened = std::freopen(fileName, mode, stream);
    if (result != nullptr)
        *result = reopened;
    return reopened != nullptr ? 0 : 1;
}

int _dup2(int from, int to)
{
    return ::dup2(from, to);
}

int _fileno(FILE *stream)
{
    return ::fileno(stream);
}
