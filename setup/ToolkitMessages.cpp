#include "setup/ToolkitMessages.h"

#include "win32/DisplayLoss.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

struct THeldMessage {
    QtMsgType Type;
    QString Text; // formatted as Qt formats it
    std::string Plain;
};

// Qt's handler is a plain function, so what it needs lives here; one object at a time.
std::mutex Lock;
bool Holding = false;
std::vector<THeldMessage> Held;
QtMessageHandler Previous = nullptr;

void WriteOut(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (Previous) {
        Previous(type, context, text);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    std::unique_lock guard(Lock);
    // Qt's Wayland plug-in says this and then ends the process with 1 itself.
    if (IsLostConnectionMessage(text.toStdString())) EndForLostDisplay();
    if (type == QtFatalMsg) {
        const std::string firstHeld = Held.empty() ? std::string() : Held.front().Plain;
        const std::string line = FatalToolkitLine(!Holding, firstHeld, text.toStdString()) + "\n";
        const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
        (void)ignored;
        // Qt would abort; nothing of the dialog's is left to save, and exit() would run
        // Qt's clean-up on what just failed.
        _exit(0);
    }
    if (Holding) {
        Held.push_back({type, qFormatLogMessage(type, context, text), text.toStdString()});
        return;
    }
    guard.unlock();
    WriteOut(type, context, text);
}

} // namespace

std::string FatalToolkitLine(bool started, const std::string& firstHeld, const std::string& fatal) {
    const std::string cause = FirstLine(firstHeld.empty() ? fatal : firstHeld);
    if (!started) return "ostrelle: Setup needs a graphical display (" + cause + ")";
    return "ostrelle: Setup ended: " + FirstLine(fatal);
}

bool IsLostConnectionMessage(const std::string& text) {
    return text.rfind("The Wayland connection broke", 0) == 0 ||
           text.rfind("The Wayland connection experienced a fatal error", 0) == 0;
}

TToolkitMessages::TToolkitMessages() {
    std::lock_guard guard(Lock);
    Holding = true;
    Held.clear();
    Previous = qInstallMessageHandler(OnMessage);
}

TToolkitMessages::~TToolkitMessages() {
    Started(); // nothing held back is lost
    std::lock_guard guard(Lock);
    qInstallMessageHandler(Previous);
    Previous = nullptr;
}

void TToolkitMessages::Started() {
    std::vector<THeldMessage> held;
    {
        std::lock_guard guard(Lock);
        Holding = false;
        held.swap(Held);
    }
    for (const THeldMessage& message : held) std::fprintf(stderr, "%s\n", qPrintable(message.Text));
}
