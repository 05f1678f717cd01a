// The supervisor's one error type: a text from the operation, or an I/O, JSON, HTTP or database error.
#pragma once

#include "pellora/common/error.h"

namespace pellora::supervisor {

using SupervisorError = common::Error;
using common::ErrorKind;
using common::fail;
template <typename T>
using Result = common::Result<T>;
using Status = common::Status;

}  // namespace pellora::supervisor
