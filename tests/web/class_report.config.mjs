// The class report's browser test (class_report_test.mjs) under
// @playwright/test: Debian's Chromium, found on the PATH, headless. What the
// test reads is named by environment variables (class_report_test.sh sets
// them): RAEVAL_CLASS_DIR, where the page and its JSON are and the
// screenshots go; RAEVAL_SOURCE_DIR.
import {join} from 'node:path';
import {defineConfig} from '@playwright/test';
import {onPath} from '../../tools/on_path.mjs';

export default defineConfig({
  testDir: '.',
  testMatch: 'class_report_test.mjs',
  timeout: 300_000,
  expect: {timeout: 30_000},
  workers: 1,
  reporter: [['list']],
  outputDir: process.env.RAEVAL_CLASS_DIR ? join(process.env.RAEVAL_CLASS_DIR, 'results') : undefined,
  use: {
    browserName: 'chromium',
    headless: true,
    viewport: {width: 1280, height: 800},
    launchOptions: {
      executablePath: onPath('chromium'),
      args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--no-first-run'],
    },
  },
});
