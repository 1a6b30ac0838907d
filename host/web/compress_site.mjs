// node compress_site.mjs FOLDER NAME...
// Writes NAME.br and NAME.gz beside each named file of FOLDER, at the best
// compression each format has, for a server to send to a browser that
// accepts it in place of the file. Same input, same bytes out.
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {brotliCompressSync, constants, gzipSync} from 'node:zlib';

const [folder, ...names] = process.argv.slice(2);
for (const name of names) {
  const path = join(folder, name);
  const contents = readFileSync(path);
  writeFileSync(path + '.br', brotliCompressSync(contents, {params: {
    [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
    [constants.BROTLI_PARAM_SIZE_HINT]: contents.length,
  }}));
  writeFileSync(path + '.gz', gzipSync(contents, {level: 9}));
}
