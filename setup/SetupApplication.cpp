/*
 * Gives Setup's error boxes their caption.
 */
#include "setup/SetupApplication.h"

#include <QCoreApplication>

// Must run before an error box reads the name.
void SetSetupApplicationTitle() { QCoreApplication::setApplicationName(SetupApplicationTitle); }
