// The error codes DOS returns in AX and the status codes the EMS manager
// returns in AH.
#pragma once

#include <cstdint>

namespace platform {

// DOS.
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;  // also: no such drive
constexpr uint16_t kTooManyFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kNotEnoughMemory = 8;
constexpr uint16_t kInvalidBlock = 9;
constexpr uint16_t kBadEnvironment = 10;
constexpr uint16_t kBadFormat = 11;
constexpr uint16_t kInvalidAccessCode = 12;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kWriteFault = 29;
constexpr uint16_t kGeneralFailure = 31;
constexpr uint16_t kFileExists = 80;

// EMS.
constexpr uint8_t kEmsSoftwareFault = 0x80;
constexpr uint8_t kEmsBadHandle = 0x83;
constexpr uint8_t kEmsNoFreeHandle = 0x85;
constexpr uint8_t kEmsMapContextFault = 0x86;  // a saved mapping is still held
constexpr uint8_t kEmsTooManyPages = 0x87;     // more than exist
constexpr uint8_t kEmsTooFewFree = 0x88;       // more than are free
constexpr uint8_t kEmsZeroPages = 0x89;
constexpr uint8_t kEmsBadLogicalPage = 0x8A;
constexpr uint8_t kEmsBadPhysicalPage = 0x8B;
constexpr uint8_t kEmsContextSaved = 0x8D;    // already saved for the handle
constexpr uint8_t kEmsNoContextSaved = 0x8E;

}  // namespace platform
