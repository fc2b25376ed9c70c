import puppeteer from 'puppeteer-core';
import { mkdtempSync } from 'node:fs';
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox','--disable-gpu','--disable-quic','--no-first-run','--disable-background-networking','--disable-component-update','--disable-sync', '--user-data-dir=' + mkdtempSync('/tmp/chr-')] });
const page = await browser.newPage();
page.on('console', m => console.log('console:', m.text()));
page.on('pageerror', e => console.log('pageerror:', e.message));
await page.setViewport({ width: 1500, height: 1000 });
await page.goto('http://127.0.0.1:8123/');
await new Promise(r => setTimeout(r, 1500));
await page.keyboard.type('1000\r5\r3\r', {delay: 20});
await new Promise(r => setTimeout(r, 2000));
const text = await page.evaluate(() => { const b = window.lab.beamshot.terminal.term.buffer.active; let s=[]; for (let i=0;i<b.length;i++) s.push(b.getLine(i).translateToString(true)); return s.join('\n'); });
console.log(text.trimEnd());
await page.screenshot({ path: '/tmp/webshots/probe.png' });
await browser.close();
