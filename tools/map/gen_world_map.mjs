// Generates src/render/world_map_data.cpp: the clock view's world map as (value, count) pairs.
//
// Land: Natural Earth 1:50m land polygons (public domain), as packaged in world-atlas 2.0.2
// (ISC licence), read with topojson-client and projected and checked with d3-geo (both ISC).
// These run only here, at build time; the program ships the generated table alone.
//
// Usage (in tools/map): npm ci && node gen_world_map.mjs [--png preview.png] [--check]
// --check writes nothing and fails, naming the first differing line, when the committed table is
// not what this would write.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { feature } from "topojson-client";
import { geoContains, geoMercator, geoPath } from "d3-geo";

const here = dirname(fileURLToPath(import.meta.url));
const OUTPUT = resolve(here, "../../src/render/world_map_data.cpp");

// The picture: 640 x 437 pixels for screen rows 19 to 455.
const WIDTH = 640;
const ROWS = 437;
const FIRST_ROW = 19;
const ROW_BYTES = WIDTH / 8;
const SUB = 4;  // 4 x 4 samples a pixel; a pixel is land when any of them is land

// Mercator, 640 px for 360 degrees, the left edge at 169 W (the Bering Strait), the northern tip
// of Greenland (83.6 N) on the top edge and a vertical stretch that brings the southern tip of
// Tierra del Fuego (55.892 S) into the bottom row.
const LEFT_LONGITUDE = -169;
const TOP_LATITUDE = 83.6;
const STRETCH = 1.055;
const SOUTH_LIMIT = -60;  // no Antarctica

const k = WIDTH / (2 * Math.PI);
const mercatorY = (lat) => Math.log(Math.tan(Math.PI / 4 + (lat * Math.PI) / 360));
const projection = geoMercator()
  .rotate([-(LEFT_LONGITUDE + 180), 0])
  .scale(k)
  .translate([WIDTH / 2, k * mercatorY(TOP_LATITUDE)])
  .precision(0.05);

// Picture coordinates: x in pixels from the left edge, v in pixel rows from the top of row 19.
function toPicture(lon, lat) {
  const [x, y] = projection([lon, lat]);
  return [x, y * STRETCH];
}
function fromPicture(x, v) {
  return projection.invert([x, v / STRETCH]);
}

const topology = JSON.parse(
  readFileSync(resolve(here, "node_modules/world-atlas/land-50m.json"), "utf8"));
const land = feature(topology, topology.objects.land);
const polygons = [];
for (const f of land.type === "FeatureCollection" ? land.features : [land]) {
  const g = f.geometry;
  for (const p of g.type === "MultiPolygon" ? g.coordinates : [g.coordinates]) {
    if (p[0].some(([, lat]) => lat > SOUTH_LIMIT)) polygons.push(p);
  }
}
const kept = { type: "MultiPolygon", coordinates: polygons };

// The source's own answer for one point; a bounding box per polygon keeps the checks quick.
const boxes = polygons.map((p) => {
  const lons = p[0].map(([lon]) => lon), lats = p[0].map(([, lat]) => lat);
  return [Math.min(...lons), Math.max(...lons), Math.min(...lats), Math.max(...lats)];
});
function sourceIsLand([lon, lat]) {
  for (let i = 0; i < polygons.length; i++) {
    const [w, e, s, n] = boxes[i];
    if (lon < w || lon > e || lat < s || lat > n) continue;
    if (geoContains({ type: "Polygon", coordinates: polygons[i] }, [lon, lat])) return true;
  }
  return false;
}

// d3 cuts the rings at the picture's seam and resamples them; collect the projected rings.
const rings = [];
let ring = null;
const context = {
  moveTo(x, y) { ring = [[x, y * STRETCH]]; rings.push(ring); },
  lineTo(x, y) { ring.push([x, y * STRETCH]); },
  closePath() { ring = null; },
  arc() {},
};
geoPath(projection, context)(kept);

// Even-odd scanline fill at the sample rows: for each edge, the x where it crosses each sample row.
const sampleRows = ROWS * SUB;
const crossings = Array.from({ length: sampleRows }, () => []);
for (const r of rings) {
  for (let i = 0; i < r.length; i++) {
    const [x0, v0] = r[i];
    const [x1, v1] = r[(i + 1) % r.length];
    if (v0 === v1) continue;
    const lo = Math.min(v0, v1), hi = Math.max(v0, v1);
    let s = Math.max(0, Math.ceil(lo * SUB - 0.5));
    for (; s < sampleRows; s++) {
      const vs = (s + 0.5) / SUB;
      if (vs >= hi) break;
      if (vs < lo) continue;
      crossings[s].push(x0 + ((vs - v0) / (v1 - v0)) * (x1 - x0));
    }
  }
}

const landPixel = new Uint8Array(WIDTH * ROWS);
for (let s = 0; s < sampleRows; s++) {
  const xs = crossings[s].sort((a, b) => a - b);
  const row = Math.floor(s / SUB);
  for (let i = 0; i + 1 < xs.length; i += 2) {
    const m0 = Math.max(0, Math.ceil(xs[i] * SUB - 0.5));
    const m1 = Math.min(WIDTH * SUB - 1, Math.ceil(xs[i + 1] * SUB - 0.5) - 1);
    for (let m = m0; m <= m1; m++) landPixel[row * WIDTH + (m >> 2)] = 1;
  }
}

// Expanded picture: a set bit is sea, bit 7 of each byte the leftmost pixel.
const picture = new Uint8Array(ROWS * ROW_BYTES);
for (let y = 0; y < ROWS; y++) {
  for (let b = 0; b < ROW_BYTES; b++) {
    let byte = 0;
    for (let bit = 0; bit < 8; bit++) {
      if (!landPixel[y * WIDTH + b * 8 + bit]) byte |= 0x80 >> bit;
    }
    picture[y * ROW_BYTES + b] = byte;
  }
}

// Runs of equal bytes, at most 256 a pair; runs cross word and row boundaries.
const pairs = [];  // [value, count, first byte offset]
for (let i = 0; i < picture.length;) {
  let n = 1;
  while (i + n < picture.length && n < 256 && picture[i + n] === picture[i]) n++;
  pairs.push([picture[i], n - 1, i]);
  i += n;
}

// Checks against the source itself: a sample point inside a known stretch of land or sea must
// land in a pixel of the same kind, and both ends of the picture must hold land.
const failures = [];
const places = [
  ["Sahara", 20, 23, true], ["Siberia", 100, 62, true], ["Brazil", -52, -10, true],
  ["Australia", 134, -25, true], ["Greenland", -42, 72, true], ["Canada", -100, 58, true],
  ["Pacific", -140, 0, false], ["Atlantic", -35, 30, false], ["Indian Ocean", 80, -25, false],
  ["Southern Ocean", 0, -50, false],
];
for (const [name, lon, lat, isLand] of places) {
  if (sourceIsLand([lon, lat]) !== isLand) failures.push(`${name}: source disagrees`);
  const [x, v] = toPicture(lon, lat);
  const got = landPixel[Math.floor(v) * WIDTH + Math.floor(x)] === 1;
  if (got !== isLand) failures.push(`${name}: pixel (${Math.floor(x)}, ${FIRST_ROW + Math.floor(v)})`);
}
// The rasteriser misses no land: wherever one of a pixel's samples is land in the source (one
// sample a pixel, in turn, on every third row and column), that pixel is land.
let sampleMisses = 0;
for (let y = 0; y < ROWS; y += 3) {
  for (let x = 0; x < WIDTH; x += 3) {
    const i = (x + y) % (SUB * SUB);
    const sample = fromPicture(x + ((i % SUB) + 0.5) / SUB, y + (Math.floor(i / SUB) + 0.5) / SUB);
    if (sourceIsLand(sample) && !landPixel[y * WIDTH + x]) sampleMisses++;
  }
}
if (sampleMisses) failures.push(`${sampleMisses} land samples drawn as sea`);
const rowHasLand = (y) => landPixel.subarray(y * WIDTH, (y + 1) * WIDTH).some((p) => p);
if (!rowHasLand(0)) failures.push("top row holds no land");
if (!rowHasLand(ROWS - 1)) failures.push("bottom row holds no land");

let seaWords = 0;
for (let i = 0; i < picture.length; i += 2) if (picture[i] === 0xff && picture[i + 1] === 0xff) seaWords++;
const [gx] = toPicture(-32.99, 83.6);
const [, fv] = toPicture(-67.61, -55.892);
console.log(`pairs ${pairs.length} (${pairs.length * 2} bytes), words ${picture.length / 2}, ` +
  `all-sea words ${seaWords}, land pixels ${landPixel.reduce((a, b) => a + b, 0)}`);
console.log(`Greenland's tip at x ${gx.toFixed(2)} of the top edge; Tierra del Fuego's tip at row ` +
  `${(FIRST_ROW + fv).toFixed(2)}`);
if (failures.length) {
  console.error("checks failed:\n  " + failures.join("\n  "));
  process.exit(1);
}

// The data file: one line per stretch of pairs starting in the same screen row, at most 10 a line,
// each labelled with the row and column where its first pair begins.
const hex = (n) => "0x" + n.toString(16).toUpperCase().padStart(2, "0");
const lines = [];
let current = null;
for (const [value, count, offset] of pairs) {
  const y = FIRST_ROW + Math.floor(offset / ROW_BYTES);
  if (!current || current.y !== y || current.items.length === 10) {
    const x = (offset % ROW_BYTES) * 8;
    current = { y, label: `/* y ${String(y).padStart(3)} x ${String(x).padStart(3)} */`, items: [] };
    lines.push(current);
  }
  current.items.push(`${hex(value)},${hex(count)},`);
}
const text = [
  "// Generated by tools/map/gen_world_map.mjs from Natural Earth land (do not edit by hand).",
  "// Natural Earth 1:50m land polygons, public domain, as packaged in world-atlas 2.0.2 (ISC licence).",
  `// Mercator, 640 px for 360 degrees from ${-LEFT_LONGITUDE} W, ${TOP_LATITUDE} N on the top edge, ` +
    `vertical stretch ${STRETCH}; rows 19 to 455.`,
  "// Pairs (value, count) stand for count + 1 bytes of value; a clear bit is land, bit 7 leftmost.",
  `// ${pairs.length} pairs for ${picture.length} bytes; ${seaWords} of ${picture.length / 2} words are all sea.`,
  '#include "render/world_map.h"',
  "",
  "const uint8_t world_map_rle[] = {",
  ...lines.map((l) => `    ${l.label} ${l.items.join(" ")}`),
  "};",
  "const uint32_t world_map_rle_size = sizeof world_map_rle;",
  "",
].join("\n");
if (process.argv.includes("--check")) {
  const committed = existsSync(OUTPUT) ? readFileSync(OUTPUT, "utf8") : null;
  if (committed !== text) {
    const old = (committed ?? "").split("\n");
    const now = text.split("\n");
    let n = 0;
    while (n < old.length && n < now.length && old[n] === now[n]) n++;
    console.error(`check: src/render/world_map_data.cpp differs from what the generator writes, first at ` +
      `line ${n + 1}:\n    committed:   ${old[n] ?? "(end of file)"}\n    would write: ${now[n] ?? "(end of file)"}`);
    process.exit(1);
  }
  console.log("check: 1 generated file as committed: src/render/world_map_data.cpp");
  process.exit(0);
}
writeFileSync(OUTPUT, text);
console.log(`wrote ${OUTPUT}`);

// Optional preview: land dark grey on black, as the clock view shows it, at 1:1.
const pngArg = process.argv.indexOf("--png");
if (pngArg > 0) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let i = 0; i < 8; i++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const raw = Buffer.alloc((WIDTH + 1) * 480);
  for (let y = 0; y < 480; y++) {
    raw[y * (WIDTH + 1)] = 0;
    for (let x = 0; x < WIDTH; x++) {
      const py = y - FIRST_ROW;
      const isLand = py >= 0 && py < ROWS && landPixel[py * WIDTH + x];
      raw[y * (WIDTH + 1) + 1 + x] = isLand ? 0x80 : 0;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(WIDTH, 0);
  header.writeUInt32BE(480, 4);
  header[8] = 8; header[9] = 0;  // 8-bit greyscale
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header), chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0)),
  ]);
  writeFileSync(resolve(process.cwd(), process.argv[pngArg + 1]), png);
  console.log(`wrote ${process.argv[pngArg + 1]}`);
}
