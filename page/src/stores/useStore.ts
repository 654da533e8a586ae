import { useEffect, useState } from 'preact/hooks';
import type { Subscribable } from './observable';

// Renders a view again whenever the store changes; `select` picks the part the view uses.
export function useStore<State, Selected = State>(
  store: Subscribable<State>,
  select: (state: State) => Selected = (state) => state as unknown as Selected,
): Selected {
  const [selected, setSelected] = useState(() => select(store.getState()));
  useEffect(() => {
    setSelected(() => select(store.getState()));
    return store.subscribe((now) => setSelected(() => select(now)));
    // The selector is expected to be stable in meaning; re-subscribing per render would churn.
  }, [store]);
  return selected;
}
