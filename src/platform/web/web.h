// The browser back end's parts, as they call on each other.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/vgahost.h"

namespace platform::web {

// The browser back end (backend.cpp): the page's display, linedemo's VGA
// drawn on it, prints to a ".pdf" name through the browser's print dialog.
std::unique_ptr<Backend> MakeWebBackend();

// The page's display (display.cpp), which is linedemo's VGA host too.
std::unique_ptr<Display> MakePageDisplay(VgaHost*& vga);

// The printer of a ".pdf" destination (vprinter.cpp): each print laid out
// by the virtual printer's interpreters and handed to the page to print.
PdfPrinter& PagePrinter();

// Files and prints offered as downloads (files.cpp): installs the file
// service that notes what T writes; Offer runs at each key wait.
void StartDownloads();
void OfferDownloads();

// Programs linked into the module (programs.cpp): puts a file for each in
// the reader's folder, so that they are found as programs are, and installs
// the starter that runs them.
void StartLinkedPrograms();

// The page (input.cpp): waits for a key event or the time (-1: no limit);
// true if an event came.
bool WaitForEvent(int timeoutMs);
// Lets the page paint and take events when a long run has not waited.
void YieldToPage();

}  // namespace platform::web
