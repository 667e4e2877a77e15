// The printer on LPT1: the BIOS status byte and the DOS device channel in
// raw mode.
//
// READER_PRINTER chooses where the bytes go: a file (appended to; created on
// the first byte printed), a device (any existing character device or FIFO),
// or "|command args" (started without a shell on the first byte of a print,
// the bytes on its standard input, its output and errors discarded, in a
// process group of its own).  Unset: the file lpt1.prn in the current
// directory.
// Every byte reaches the destination unchanged, written at once.  A command
// or device that takes no bytes is waited for, until Esc or Ctrl+Break is
// typed: the write then fails and that key is left in the buffer; other keys
// typed meanwhile are dropped, as the print drops them.
// A command that ends, or a FIFO whose reader leaves, fails every later write
// of the print; only the next status query (the next print) opens or starts
// it again.  At the end the command gets the end of its input and half a
// second to finish before it is ended.
#pragma once

#include <cstdint>

namespace platform {

// Status bits of the BIOS printer service.
constexpr uint8_t kPrinterNotBusy = 0x80, kPrinterOutOfPaper = 0x20,
                  kPrinterSelected = 0x10, kPrinterIoError = 0x08, kPrinterTimeOut = 0x01;

// BIOS printer service, function 2, for port 0 (LPT1): not busy and selected
// exactly when the destination can take bytes now.  Other ports have no
// printer.
uint8_t PrinterStatus(uint8_t port);

// Opens the LPT1 channel: reads the setting; nothing is created or started
// until the first byte.  Opening again starts over (tests).
void OpenPrinterChannel();
// One write of count bytes: 0, or 29 (write fault) when not all of them
// reached the destination.  A command that has ended never ends the reader.
uint16_t PrinterWrite(const void* bytes, uint16_t count, uint16_t& done);
// The print operation has finished (or given up on) a print: a virtual
// printer writes out its document.  False when the printer did not take
// the print (a PDF that could not be written); other destinations take no
// notice and say true.
bool EndOfPrint();
// The name of what is printed (code page 437), for a printer that keeps
// one: a PDF's title.  Blanks around it are dropped.
void SetPrintTitle(const uint8_t* text, int length);
// Closes the destination (ending a print in progress); a command gets half
// a second to finish, then it is ended.  Also run when the program ends.
void ClosePrinterChannel();

}  // namespace platform
