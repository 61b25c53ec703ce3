// Loads an HTML file in headless Chromium and prints the border box of every
// element that carries a data-n attribute, as text lines "tree node x y width height",
// relative to the element's tree root (the element with data-n="0").
//
// Usage: node measure.js <file.html> <out.txt>
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

async function main() {
  const [htmlPath, outPath] = process.argv.slice(2);
  if (!htmlPath || !outPath) {
    console.error('usage: node measure.js <file.html> <out.txt>');
    process.exit(2);
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'layout-browser-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
  try {
    const page = browser.pages()[0] || await browser.newPage();
    await page.setViewportSize({ width: 1600, height: 1200 });
    await page.goto('file://' + path.resolve(htmlPath));
    const lines = await page.evaluate(() => {
      const out = [];
      for (const el of document.querySelectorAll('[data-t]')) {
        const tree = el.getAttribute('data-t');
        const r0 = el.getBoundingClientRect();
        for (const n of el.querySelectorAll('[data-n]')) {
          const r = n.getBoundingClientRect();
          out.push(`${tree} ${n.getAttribute('data-n')} ${r.x - r0.x} ${r.y - r0.y} ${r.width} ${r.height}`);
        }
      }
      return out;
    });
    fs.writeFileSync(outPath, lines.join('\n') + '\n');
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err && err.stack ? err.stack : String(err));
  process.exit(1);
});
