// How deeply a parsed JSON value nests, checked without recursion so that a hostile value cannot
// exhaust the stack while it is being measured.

/** True when `value` nests objects and arrays no deeper than `maxDepth` (a plain value is depth 0). */
export function nestsWithin(value: unknown, maxDepth: number): boolean {
  const stack: [unknown, number][] = [[value, 0]];
  while (stack.length > 0) {
    const [current, depth] = stack.pop()!;
    if (typeof current !== "object" || current === null) continue;
    if (depth + 1 > maxDepth) return false;
    for (const child of Object.values(current)) stack.push([child, depth + 1]);
  }
  return true;
}
