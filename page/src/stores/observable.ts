export type Listener<State> = (now: State, before: State) => void;

export interface Observable<State> {
  get(): State;
  set(next: State): void;
  subscribe(listener: Listener<State>): () => void;
}

// A value that tells its subscribers about every change, with the new and the previous state.
export function createObservable<State>(initial: State): Observable<State> {
  let state = initial;
  const listeners = new Set<Listener<State>>();
  return {
    get: () => state,
    set(next) {
      const before = state;
      state = next;
      for (const listener of [...listeners]) listener(state, before);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
