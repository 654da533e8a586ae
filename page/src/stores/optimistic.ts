// A change shown at once and then replaced by what the core answers with. When the core refuses
// it, the value goes back to what it was, unless the core has sent a newer one meanwhile (its
// event has then replaced the change already). Resolves to whether the core took the change.
export async function changeOptimistically<Value>(
  field: { get(): Value; set(value: Value): void },
  shown: Value,
  send: () => Promise<Value>,
  failure: string,
): Promise<boolean> {
  const before = field.get();
  field.set(shown);
  try {
    field.set(await send());
    return true;
  } catch (error) {
    console.error(failure, error);
    if (field.get() === shown) field.set(before);
    return false;
  }
}
