// Times another Twine reader on one of our exports, for comparison with
// story_state_bench's BM_ReadContentExport (see bench/README.md).
// Usage: node bench/twine-reader-time.mjs FOLDER EXPORT [RUNS]
// FOLDER holds node_modules/extwee (npm install extwee@2.3.18 there).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';

const [folder, exportPath, runsText] = process.argv.slice(2);
if (!folder || !exportPath) {
    console.error('usage: node twine-reader-time.mjs FOLDER EXPORT [RUNS]');
    process.exit(2);
}
const runs = Number(runsText ?? 50);
const { parseTwine2ArchiveHTML } = await import(pathToFileURL(join(folder, 'node_modules/extwee/index.js')));
const text = readFileSync(exportPath, 'utf8');

let passages = 0;
const times = [];
for (let i = 0; i < runs + 5; ++i) {
    const start = performance.now();
    const stories = parseTwine2ArchiveHTML(text);
    const elapsed = performance.now() - start;
    passages = stories.reduce((sum, story) => sum + story.size(), 0);
    if (i >= 5) times.push(elapsed);  // the first runs warm the JIT up
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`${exportPath}: ${passages} passages, ${runs} runs: ` +
            `median ${median.toFixed(2)} ms, best ${times[0].toFixed(2)} ms`);
