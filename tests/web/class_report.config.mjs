// The class report's browser test (class_report_test.mjs) under
// @playwright/test, with the page's browser (playwright.config.mjs:
// Debian's Chromium, headless). What the test reads is named by
// environment variables (class_report_test.sh sets them): RAEVAL_CLASS_DIR,
// where the page and its JSON are and the screenshots go;
// RAEVAL_SOURCE_DIR.
import {join} from 'node:path';
import {defineConfig} from '@playwright/test';
import page from './playwright.config.mjs';

export default defineConfig({
  ...page,
  testMatch: 'class_report_test.mjs',
  workers: 1,
  outputDir: process.env.RAEVAL_CLASS_DIR ? join(process.env.RAEVAL_CLASS_DIR, 'results') : undefined,
});
