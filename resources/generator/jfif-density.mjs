// Sets the density of a JFIF file in place: node jfif-density.mjs FILE DPI
import fs from 'node:fs';

const [file, dpi] = process.argv.slice(2);
const jpeg = fs.readFileSync(file);
// SOI, then APP0: FF E0, length, "JFIF\0", version, units, Xdensity, Ydensity.
if (jpeg.readUInt16BE(0) !== 0xffd8 || jpeg.readUInt16BE(2) !== 0xffe0 ||
    jpeg.toString('latin1', 6, 11) !== 'JFIF\0')
  throw new Error(`${file}: no JFIF header`);
jpeg.writeUInt8(1, 13); // dots per inch
jpeg.writeUInt16BE(Number(dpi), 14);
jpeg.writeUInt16BE(Number(dpi), 16);
fs.writeFileSync(file, jpeg);
