// The external engines of the windows: a child process run by QProcess. It
// lives on the thread that creates it; that thread makes every call.
#pragma once

#include <memory>

#include "platform/child_process.h"

namespace veltra {

std::unique_ptr<TChildProcess> MakeQtChildProcess();

}  // namespace veltra
