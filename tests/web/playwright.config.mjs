// The page's browser test (page_test.mjs) under @playwright/test: Debian's
// Chromium, found on the PATH (no browser is downloaded), headless, at a
// desktop's width. Each test has a browser context of its own, so that its
// state is the one it sets up. What the tests need is named by environment
// variables (browser_test.sh sets them): RAEVAL_WEB_DIR, the built page;
// RAEVAL, the native command line; RAEVAL_E2E_RUNNER; RAEVAL_ARTEFACTS, where
// the screenshots go.
import {join} from 'node:path';
import {defineConfig} from '@playwright/test';
import {onPath} from '../../tools/on_path.mjs';

export default defineConfig({
  testDir: '.',
  testMatch: 'page_test.mjs',
  // A test may open files of 100,000 rows on a machine that builds meanwhile.
  timeout: 300_000,
  expect: {timeout: 60_000},
  workers: 2,
  reporter: [['list']],
  outputDir: process.env.RAEVAL_ARTEFACTS ? join(process.env.RAEVAL_ARTEFACTS, 'results') : undefined,
  use: {
    browserName: 'chromium',
    headless: true,
    viewport: {width: 1280, height: 800},
    acceptDownloads: true,
    launchOptions: {
      executablePath: onPath('chromium'),
      args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--no-first-run'],
    },
  },
});
