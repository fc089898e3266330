// Typesets a TeX formula with MathJax and writes an SVG of the whole picture:
// white, WIDTH x HEIGHT pixels, with the formula fitted into the ink box.
//   node render.mjs FORMULA.tex WIDTH HEIGHT LEFT TOP RIGHT BOTTOM > picture.svg
import fs from 'node:fs';
import {mathjax} from 'mathjax-full/js/mathjax.js';
import {TeX} from 'mathjax-full/js/input/tex.js';
import {SVG} from 'mathjax-full/js/output/svg.js';
import {liteAdaptor} from 'mathjax-full/js/adaptors/liteAdaptor.js';
import {RegisterHTMLHandler} from 'mathjax-full/js/handlers/html.js';
import {AllPackages} from 'mathjax-full/js/input/tex/AllPackages.js';

const [file, width, height, left, top, right, bottom] = process.argv.slice(2);
const tex = fs.readFileSync(file, 'utf8')
  .split('\n').filter((line) => !line.startsWith('%')).join(' ');

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
const document = mathjax.document('', {
  InputJax: new TeX({packages: AllPackages}),
  OutputJax: new SVG({fontCache: 'none'}),
});
const formula = adaptor.firstChild(document.convert(tex, {display: true}));
const [, , w, h] = adaptor.getAttribute(formula, 'viewBox').split(' ').map(Number);

// Fit the formula into the ink box, keeping its proportions, at the top left.
const boxWidth = right - left, boxHeight = bottom - top;
const scale = Math.min(boxWidth / w, boxHeight / h);
adaptor.setAttribute(formula, 'x', String(left));
adaptor.setAttribute(formula, 'y', String(top));
adaptor.setAttribute(formula, 'width', (w * scale).toFixed(3));
adaptor.setAttribute(formula, 'height', (h * scale).toFixed(3));
adaptor.removeAttribute(formula, 'style');
adaptor.setAttribute(formula, 'color', 'black');

process.stdout.write(
  `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">` +
  `<rect width="100%" height="100%" fill="white"/>` +
  adaptor.outerHTML(formula) + '</svg>\n');
