// A .po file's Plural-Forms expression ("n != 1", "n==1 ? 0 : n%10>=2 && ... ? 1 : 2") read into
// a function of n. Catalogues are data, not code: the expression is parsed here rather than
// evaluated as script, and anything outside gettext's C subset is refused.

export type PluralRule = (n: number) => number;

type Token = { kind: 'number'; value: number } | { kind: 'n' } | { kind: 'op'; value: string };

const operators = ['||', '&&', '==', '!=', '<=', '>=', '<', '>', '+', '-', '*', '/', '%', '!', '?', ':', '(', ')'];

function tokens(expression: string): Token[] {
  const result: Token[] = [];
  let at = 0;
  while (at < expression.length) {
    const rest = expression.slice(at);
    const space = /^\s+/.exec(rest);
    if (space) {
      at += space[0].length;
      continue;
    }
    const digits = /^\d+/.exec(rest);
    if (digits) {
      result.push({ kind: 'number', value: Number(digits[0]) });
      at += digits[0].length;
      continue;
    }
    if (rest.startsWith('n')) {
      result.push({ kind: 'n' });
      at += 1;
      continue;
    }
    const op = operators.find((candidate) => rest.startsWith(candidate));
    if (op === undefined) throw new Error(`unexpected "${rest.charAt(0)}" in the plural expression`);
    result.push({ kind: 'op', value: op });
    at += op.length;
  }
  return result;
}

type Node = (n: number) => number;

const binaryLevels: string[][] = [['||'], ['&&'], ['==', '!='], ['<', '>', '<=', '>='], ['+', '-'], ['*', '/', '%']];

function applyBinary(op: string, left: number, right: number): number {
  switch (op) {
    case '||':
      return left || right ? 1 : 0;
    case '&&':
      return left && right ? 1 : 0;
    case '==':
      return left === right ? 1 : 0;
    case '!=':
      return left !== right ? 1 : 0;
    case '<':
      return left < right ? 1 : 0;
    case '>':
      return left > right ? 1 : 0;
    case '<=':
      return left <= right ? 1 : 0;
    case '>=':
      return left >= right ? 1 : 0;
    case '+':
      return left + right;
    case '-':
      return left - right;
    case '*':
      return left * right;
    case '/':
      return right === 0 ? 0 : Math.trunc(left / right);
    default:
      return right === 0 ? 0 : left % right;
  }
}

// Recursive descent over C's precedence: ?: below ||, below &&, and so on down to ! and ().
function parse(list: Token[]): Node {
  let at = 0;
  const peekOp = (): string | undefined => {
    const token = list[at];
    return token?.kind === 'op' ? token.value : undefined;
  };
  const expect = (op: string) => {
    if (peekOp() !== op) throw new Error(`expected "${op}" in the plural expression`);
    at += 1;
  };
  const primary = (): Node => {
    const token = list[at];
    if (token === undefined) throw new Error('the plural expression ends too early');
    at += 1;
    if (token.kind === 'number') return () => token.value;
    if (token.kind === 'n') return (n) => n;
    if (token.value === '!') {
      const operand = primary();
      return (n) => (operand(n) ? 0 : 1);
    }
    if (token.value === '(') {
      const inner = conditional();
      expect(')');
      return inner;
    }
    throw new Error(`unexpected "${token.value}" in the plural expression`);
  };
  const binary = (level: number): Node => {
    if (level === binaryLevels.length) return primary();
    let left = binary(level + 1);
    for (let op = peekOp(); op !== undefined && binaryLevels[level].includes(op); op = peekOp()) {
      at += 1;
      const right = binary(level + 1);
      const before = left;
      left = (n) => applyBinary(op, before(n), right(n));
    }
    return left;
  };
  const conditional = (): Node => {
    const test = binary(0);
    if (peekOp() !== '?') return test;
    at += 1;
    const whenTrue = conditional();
    expect(':');
    const whenFalse = conditional();
    return (n) => (test(n) ? whenTrue(n) : whenFalse(n));
  };
  const whole = conditional();
  if (at !== list.length) throw new Error('the plural expression has text left over');
  return whole;
}

export function pluralRule(expression: string): PluralRule {
  const node = parse(tokens(expression));
  return (n) => node(Math.abs(Math.trunc(n)));
}

// "nplurals=3; plural=(n==1 ? 0 : ...);" from a catalogue's header.
export function readPluralForms(header: string): { count: number; expression: string } {
  const count = /nplurals\s*=\s*(\d+)/.exec(header);
  const expression = /plural\s*=\s*([^;]+)/.exec(header);
  if (count === null || expression === null) throw new Error(`"${header}" is not a Plural-Forms header`);
  return { count: Number(count[1]), expression: expression[1].trim() };
}
