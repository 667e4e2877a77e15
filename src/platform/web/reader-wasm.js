// The reader's WebAssembly, inside the module's file (so that a site also
// opens from the disk) and ahead of the code that starts it: its compiling
// begins at once, and goes on in the background while that code runs.
function readerBytes(text) {
  // By the browser where it can: a loop over a few hundred kilobytes costs
  // the start several milliseconds.
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  var raw = atob(text), bytes = new Uint8Array(raw.length);
  for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  return bytes;
}
var readerWasm = WebAssembly.compile(readerBytes('@WASM@'));
