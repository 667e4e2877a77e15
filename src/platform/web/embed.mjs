// Makes the module's file: reader-wasm.js with the WebAssembly as base64
// in its place, followed by the code emscripten wrote.
//   node embed.mjs WASM PREFIX GLUE OUT
import fs from 'node:fs';

const [wasm, prefix, glue, out] = process.argv.slice(2);
// Its comments are the source's, not the page's.
const code = fs.readFileSync(prefix, 'utf8').split('\n').filter((line) => !/^\s*\/\//.test(line)).join('\n');
const parts = code.split('@WASM@');
if (parts.length !== 2) {
  console.error(`${prefix}: needs one @WASM@, has ${parts.length - 1}`);
  process.exit(1);
}
const text = parts[0] + fs.readFileSync(wasm).toString('base64') + parts[1] + fs.readFileSync(glue, 'utf8');
fs.writeFileSync(out + '.new', text);
fs.renameSync(out + '.new', out);
