export type Listener<State> = (now: State, before: State) => void;

// What a view needs of a store: its state now and a way to hear of every change.
export interface Subscribable<State> {
  getState(): State;
  subscribe(listener: Listener<State>): () => void;
}

export interface Observable<State extends object> {
  get(): State;
  set(next: State): void;
  // Replaces the named fields and keeps the others.
  merge(partial: Partial<State>): void;
  subscribe(listener: Listener<State>): () => void;
}

// A value that tells its subscribers about every change, with the new and the previous state.
export function createObservable<State extends object>(initial: State): Observable<State> {
  let state = initial;
  const listeners = new Set<Listener<State>>();
  function set(next: State) {
    const before = state;
    state = next;
    for (const listener of [...listeners]) listener(state, before);
  }
  return {
    get: () => state,
    set,
    merge: (partial) => set({ ...state, ...partial }),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
