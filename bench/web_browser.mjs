// What the page's benchmarks share: Debian's Chromium, found on the PATH,
// driven by playwright-core, and a static server of the page's folder on
// 127.0.0.1 for the hosted page.
import {existsSync, readFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {join} from 'node:path';
import {chromium} from 'playwright-core';
import {onPath} from '../tools/on_path.mjs';

export function chromiumPath() {
  const path = onPath('chromium');
  if (!path) throw new Error('chromium is not on the PATH');
  return path;
}

export const launchOptions = () => ({
  executablePath: chromiumPath(),
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});

export const launch = () => chromium.launch(launchOptions());

const TYPES = {html: 'text/html', js: 'text/javascript', css: 'text/css', svg: 'image/svg+xml',
  webmanifest: 'application/manifest+json', txt: 'text/plain'};

// Serves webDir; resolves to its address, with close().
export async function serve(webDir) {
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/$/, '/index.html');
    const path = join(webDir, name);
    if (!path.startsWith(webDir) || !existsSync(path)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': TYPES[path.split('.').pop()] ?? 'application/octet-stream',
      'Cache-Control': 'no-cache'});
    response.end(readFileSync(path));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}
