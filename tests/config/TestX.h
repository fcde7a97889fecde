#pragma once
// The X server (with openbox) that the configuration tests show their windows
// on: main, in ConfigDialogTest.cpp, starts it before any test runs.
#include "TXSession.h"

const testsupport::TXSession& TestX();
