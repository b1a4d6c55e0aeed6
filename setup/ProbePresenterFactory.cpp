/*
 * Judges availability by Qt's primary screen alone and refuses every presenter request with a
 * fixed error text.
 */
#include "setup/ProbePresenterFactory.h"

#include <QGuiApplication>

std::string TProbePresenterFactory::DisplayUnavailableReason() {
    return QGuiApplication::primaryScreen() != nullptr ? std::string() : "Qt reports no screen";
}

std::unique_ptr<IPresenter> TProbePresenterFactory::CreatePresenter(HWND, std::string& error) {
    error = "the Setup dialog presents no frames";
    return nullptr;
}
