// The break icons as the window server strokes them with cairo: each of lucide's shapes turned,
// at build time, into a path of absolute moves, lines, cubic curves and closes. So the window
// server needs no SVG reader (librsvg alone would cost a break window about 5 MiB) and no path
// grammar of its own.

// One shape of an icon's data ([tag, attributes]) as path steps:
//   ['M', x, y], ['L', x, y], ['C', x1, y1, x2, y2, x, y], ['Z'].
export function shapeSteps(tag, attributes) {
  const number = (name, fallback) => {
    const value = attributes[name] === undefined ? fallback : Number(attributes[name]);
    if (value === undefined || !Number.isFinite(value)) throw new Error(`${tag}: ${name} is not a number`);
    return value;
  };
  switch (tag) {
    case 'path':
      return pathSteps(String(attributes.d ?? ''));
    case 'line':
      return [
        ['M', number('x1', 0), number('y1', 0)],
        ['L', number('x2', 0), number('y2', 0)],
      ];
    case 'polyline':
    case 'polygon': {
      const values = pointList(String(attributes.points ?? ''));
      const steps = [];
      for (let i = 0; i + 1 < values.length; i += 2) steps.push([i === 0 ? 'M' : 'L', values[i], values[i + 1]]);
      if (tag === 'polygon' && steps.length > 0) steps.push(['Z']);
      return steps;
    }
    case 'circle':
      return ellipseSteps(number('cx', 0), number('cy', 0), number('r'), number('r'));
    case 'ellipse':
      return ellipseSteps(number('cx', 0), number('cy', 0), number('rx'), number('ry'));
    case 'rect':
      return rectSteps(attributes, number);
    default:
      throw new Error(`an icon shape <${tag}> cannot be drawn natively`);
  }
}

function pointList(text) {
  const values = text.trim() === '' ? [] : text.trim().split(/[\s,]+/).map(Number);
  if (values.some((value) => !Number.isFinite(value))) throw new Error(`points "${text}" are not numbers`);
  return values;
}

function ellipseSteps(cx, cy, rx, ry) {
  if (rx <= 0 || ry <= 0) return [];
  return pathSteps(
    `M${cx + rx} ${cy}A${rx} ${ry} 0 0 1 ${cx} ${cy + ry}A${rx} ${ry} 0 0 1 ${cx - rx} ${cy}` +
      `A${rx} ${ry} 0 0 1 ${cx} ${cy - ry}A${rx} ${ry} 0 0 1 ${cx + rx} ${cy}Z`,
  );
}

function rectSteps(attributes, number) {
  const x = number('x', 0);
  const y = number('y', 0);
  const width = number('width');
  const height = number('height');
  if (width <= 0 || height <= 0) return [];
  // A missing radius takes the other's value, and neither exceeds half the side (as in SVG).
  let rx = attributes.rx === undefined ? undefined : number('rx');
  let ry = attributes.ry === undefined ? undefined : number('ry');
  rx = Math.min(rx ?? ry ?? 0, width / 2);
  ry = Math.min(ry ?? rx, height / 2);
  if (rx <= 0 || ry <= 0) return pathSteps(`M${x} ${y}h${width}v${height}h${-width}Z`);
  return pathSteps(
    `M${x + rx} ${y}H${x + width - rx}A${rx} ${ry} 0 0 1 ${x + width} ${y + ry}V${y + height - ry}` +
      `A${rx} ${ry} 0 0 1 ${x + width - rx} ${y + height}H${x + rx}A${rx} ${ry} 0 0 1 ${x} ${y + height - ry}` +
      `V${y + ry}A${rx} ${ry} 0 0 1 ${x + rx} ${y}Z`,
  );
}

// The arguments each command takes; an arc's flags are single digits, which may run together.
const argumentCounts = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0 };

function tokens(d) {
  const found = [];
  const pattern = /\s*,?\s*([MLHVCSQTAZmlhvcsqtaz]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)/y;
  let at = 0;
  while (at < d.length) {
    if (/^[\s,]*$/.test(d.slice(at))) break;
    pattern.lastIndex = at;
    const match = pattern.exec(d);
    if (match === null) throw new Error(`path "${d}" cannot be read at ${at}`);
    found.push(match[1]);
    at = pattern.lastIndex;
  }
  return found;
}

// An SVG path's data as absolute steps: lines for H and V, cubic curves for S, Q, T and arcs.
export function pathSteps(d) {
  const list = tokens(d);
  const steps = [];
  let index = 0;
  let command = null;
  let x = 0;
  let y = 0;
  let startX = 0;
  let startY = 0;
  // The last curve's second control point, for S (cubic) and T (quadratic) reflections.
  let cubicControl = null;
  let quadraticControl = null;

  const take = () => {
    const token = list[index];
    if (token === undefined || /[A-Za-z]/.test(token)) throw new Error(`path "${d}" ends in the middle of ${command}`);
    index += 1;
    return Number(token);
  };
  const takeFlag = () => {
    const token = list[index];
    if (token === undefined || /[A-Za-z]/.test(token)) throw new Error(`path "${d}" ends in the middle of an arc`);
    if (token !== '0' && token !== '1' && /^[01]/.test(token)) {
      // "011" holds the flag and what follows it.
      list.splice(index, 1, token[0], token.slice(1));
    }
    const flag = Number(list[index]);
    index += 1;
    if (flag !== 0 && flag !== 1) throw new Error(`path "${d}" has an arc flag that is not 0 or 1`);
    return flag;
  };
  const curve = (x1, y1, x2, y2, x3, y3) => {
    steps.push(['C', x1, y1, x2, y2, x3, y3]);
    cubicControl = [x2, y2];
    x = x3;
    y = y3;
  };

  while (index < list.length) {
    const token = list[index];
    if (/[A-Za-z]/.test(token)) {
      command = token;
      index += 1;
    } else if (command === null) {
      throw new Error(`path "${d}" does not begin with a command`);
    }
    const upper = command.toUpperCase();
    const relative = command !== upper;
    const dx = relative ? x : 0;
    const dy = relative ? y : 0;
    const previousCubic = cubicControl;
    const previousQuadratic = quadraticControl;
    cubicControl = null;
    quadraticControl = null;
    switch (upper) {
      case 'M': {
        x = take() + dx;
        y = take() + dy;
        startX = x;
        startY = y;
        steps.push(['M', x, y]);
        // Coordinates after a move's first pair are lines.
        command = relative ? 'l' : 'L';
        break;
      }
      case 'L':
        x = take() + dx;
        y = take() + dy;
        steps.push(['L', x, y]);
        break;
      case 'H':
        x = take() + dx;
        steps.push(['L', x, y]);
        break;
      case 'V':
        y = take() + dy;
        steps.push(['L', x, y]);
        break;
      case 'C': {
        const values = [take() + dx, take() + dy, take() + dx, take() + dy, take() + dx, take() + dy];
        curve(...values);
        break;
      }
      case 'S': {
        const [x1, y1] = previousCubic ? [2 * x - previousCubic[0], 2 * y - previousCubic[1]] : [x, y];
        const values = [take() + dx, take() + dy, take() + dx, take() + dy];
        curve(x1, y1, ...values);
        break;
      }
      case 'Q':
      case 'T': {
        let qx;
        let qy;
        if (upper === 'Q') {
          qx = take() + dx;
          qy = take() + dy;
        } else {
          [qx, qy] = previousQuadratic ? [2 * x - previousQuadratic[0], 2 * y - previousQuadratic[1]] : [x, y];
        }
        const endX = take() + dx;
        const endY = take() + dy;
        curve(x + (2 / 3) * (qx - x), y + (2 / 3) * (qy - y), endX + (2 / 3) * (qx - endX), endY + (2 / 3) * (qy - endY), endX, endY);
        cubicControl = null;
        quadraticControl = [qx, qy];
        break;
      }
      case 'A': {
        const rx = take();
        const ry = take();
        const rotation = take();
        const large = takeFlag();
        const sweep = takeFlag();
        const endX = take() + dx;
        const endY = take() + dy;
        for (const segment of arcCurves(x, y, rx, ry, rotation, large, sweep, endX, endY)) {
          if (segment.length === 2) steps.push(['L', ...segment]);
          else steps.push(['C', ...segment]);
        }
        x = endX;
        y = endY;
        break;
      }
      case 'Z':
        steps.push(['Z']);
        x = startX;
        y = startY;
        break;
      default:
        throw new Error(`path "${d}" has an unknown command ${command}`);
    }
    if (argumentCounts[upper] === 0 && index < list.length && !/[A-Za-z]/.test(list[index]))
      throw new Error(`path "${d}" has numbers after Z`);
  }
  return steps;
}

// An elliptical arc from (x1, y1) to (x2, y2) as cubic curves of at most a quarter turn each
// ([x1, y1, x2, y2, x, y]), or as one line ([x, y]) where a radius is zero: the arc's centre
// and angles found from its end points, then split into quarter turns.
export function arcCurves(x1, y1, rx, ry, rotationDegrees, large, sweep, x2, y2) {
  if (x1 === x2 && y1 === y2) return [];
  rx = Math.abs(rx);
  ry = Math.abs(ry);
  if (rx === 0 || ry === 0) return [[x2, y2]];
  const phi = (rotationDegrees * Math.PI) / 180;
  const cos = Math.cos(phi);
  const sin = Math.sin(phi);
  const hx = (x1 - x2) / 2;
  const hy = (y1 - y2) / 2;
  const x1p = cos * hx + sin * hy;
  const y1p = -sin * hx + cos * hy;
  // Radii too small for the two points grow until they just reach.
  const lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) {
    rx *= Math.sqrt(lambda);
    ry *= Math.sqrt(lambda);
  }
  const numerator = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  const root = Math.sqrt(Math.max(0, numerator / denominator)) * (large === sweep ? -1 : 1);
  const cxp = (root * rx * y1p) / ry;
  const cyp = (-root * ry * x1p) / rx;
  const cx = cos * cxp - sin * cyp + (x1 + x2) / 2;
  const cy = sin * cxp + cos * cyp + (y1 + y2) / 2;
  const angle = (ux, uy, vx, vy) => Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  const ux = (x1p - cxp) / rx;
  const uy = (y1p - cyp) / ry;
  const start = angle(1, 0, ux, uy);
  let turn = angle(ux, uy, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  if (!sweep && turn > 0) turn -= 2 * Math.PI;
  if (sweep && turn < 0) turn += 2 * Math.PI;

  const count = Math.max(1, Math.ceil(Math.abs(turn) / (Math.PI / 2) - 1e-9));
  const step = turn / count;
  const k = (4 / 3) * Math.tan(step / 4);
  const map = (px, py) => [cx + rx * cos * px - ry * sin * py, cy + rx * sin * px + ry * cos * py];
  const curves = [];
  for (let i = 0; i < count; i += 1) {
    const a = start + i * step;
    const b = a + step;
    const c1 = map(Math.cos(a) - k * Math.sin(a), Math.sin(a) + k * Math.cos(a));
    const c2 = map(Math.cos(b) + k * Math.sin(b), Math.sin(b) - k * Math.cos(b));
    // The last curve ends exactly where the arc does.
    const end = i === count - 1 ? [x2, y2] : map(Math.cos(b), Math.sin(b));
    curves.push([...c1, ...c2, ...end]);
  }
  return curves;
}

// An icon's shapes, each a path of its own: lucide strokes every shape by itself.
export function iconShapes(data) {
  return data.node.map(([tag, attributes]) => shapeSteps(tag, attributes)).filter((steps) => steps.length > 0);
}
