// Whole-chip reads of a simulated 24c02 through oruchip_read in the web
// page's WebAssembly module (Asyncify), under Node.js: the module's
// counterpart of chip_read_time. Run by bench/web_read_time.sh, or alone:
//
//   node --no-experimental-fetch bench/web_read_time.mjs MODULE.js [READS]
//
// prints "wasm: <ms> ms per read (...)". The reads pass no progress
// callback, as chip_read_time does, so neither hands the thread back
// between pages.
import {createRequire} from 'node:module';
import path from 'node:path';

const [modulePath, readsArg] = process.argv.slice(2);
const reads = Number(readsArg ?? 200);
const createOruModule = createRequire(import.meta.url)(path.resolve(modulePath));
const oru = await createOruModule();
const async = {async: true};
const open = oru.cwrap('oruchip_open', 'number', ['number', 'string', 'number', 'number', 'number'], async);
const read = oru.cwrap('oruchip_read', 'number', Array(6).fill('number'), async);
const close = oru.cwrap('oruchip_close', 'number', ['number'], async);

oru.ccall('oruweb_use_port', 'number', ['string'], ['sim:24c02']);
const chipOut = oru._malloc(4);
if (await open(1, '24c02', 0, 0, chipOut) !== 0) throw new Error('cannot open the simulated 24c02');
const chip = oru.getValue(chipOut, 'i32');
const size = oru._oruchip_size(chip);
const buffer = oru._malloc(size);
const start = performance.now();
for (let i = 0; i < reads; ++i) {
  if (await read(chip, 0, buffer, size, 0, 0) !== 0) throw new Error(`read ${i} failed`);
}
const took = performance.now() - start;
await close(chip);
console.log(`wasm: ${(took / reads).toFixed(4)} ms per read (${reads} reads of ${size} bytes)`);
