/*
 * Turns each last-error code into the fixed English sentence worded for it, as string literals
 * that stay valid for the whole process and must not be freed.
 */
#include "platform/kernel/LastError.h"

// The message text of every code the layer produces, in one place.
const char* SystemMessageText(DWORD code) {
  // The cases are the constants of LastError.h; a new constant gets no text of its own until a
  // case is added here.
  switch (code) {
    // ERROR_SUCCESS has text too, so GetLastError() can be formatted without first checking for
    // zero.
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_INVALID_FUNCTION: return "Incorrect function.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_INVALID_DATA: return "The data is invalid.";
    case ERROR_OUTOFMEMORY: return "Not enough memory resources are available to complete this operation.";
    case ERROR_NOT_READY: return "The device is not ready.";
    case ERROR_GEN_FAILURE: return "A device attached to the system is not functioning.";
    case ERROR_SHARING_VIOLATION:
      return "The process cannot access the file because it is being used by another process.";
    case ERROR_NOT_SUPPORTED: return "The request is not supported.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_BROKEN_PIPE: return "The pipe has been ended.";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.";
    case ERROR_BUSY: return "The requested resource is in use.";
    case ERROR_OPERATION_ABORTED:
      return "The I/O operation has been aborted because of either a thread exit or an application request.";
    case ERROR_IO_INCOMPLETE: return "Overlapped I/O event is not in a signaled state.";
    case ERROR_IO_PENDING: return "Overlapped I/O operation is in progress.";
    // EIO, ENXIO, ENODEV and EHOSTDOWN all reach this text through ErrorFromErrno.
    case ERROR_DEVICE_NOT_CONNECTED: return "The device is not connected.";
    case ERROR_INVALID_WINDOW_HANDLE: return "Invalid window handle.";
    case ERROR_TIMEOUT: return "This operation returned because the timeout period expired.";
    case ERROR_NOT_ENOUGH_QUOTA: return "Not enough quota is available to process this command.";
    // Every code ErrorFromErrno can return has a case above, so only a value set directly through
    // SetLastError lands here; the result is never null.
    default: return "Unknown error.";
  }
}
