// The page's mirror of the core's break list: loads it through the bridge, forwards every change
// to the core and follows the core's "breaks-changed" event.
import { call, onEvent, type ArgsOf, type BreakDefinition } from '../bridge';
import { createObservable, type Subscribable } from './observable';
import { changeOptimistically } from './optimistic';

export interface BreakState {
  breaks: BreakDefinition[];
  isLoading: boolean;
}

export interface BreakStore extends Subscribable<BreakState> {
  readonly breaks: BreakDefinition[];
  readonly isLoading: boolean;
  loadBreaks(): Promise<void>;
  // Each change resolves to whether the core took it; a refused one is undone here.
  addBreak(definition: BreakDefinition): Promise<boolean>;
  updateBreak(id: string, partial: Partial<BreakDefinition>): Promise<boolean>;
  deleteBreak(id: string): Promise<boolean>;
  toggleBreak(id: string): Promise<boolean>;
  dispose(): void;
}

// The operations that change the list; each answers with the whole list.
type BreakOperation = 'breaks.add' | 'breaks.update' | 'breaks.delete' | 'breaks.toggle';

export function createBreakStore(): BreakStore {
  const state = createObservable<BreakState>({ breaks: [], isLoading: true });
  const breaksField = { get: () => state.get().breaks, set: (breaks: BreakDefinition[]) => state.merge({ breaks }) };

  const stopListening = onEvent('breaks-changed', ({ breaks }) => state.merge({ breaks }));

  // Every change shows at once and is then replaced by the list the core answers with.
  function apply<Op extends BreakOperation>(
    op: Op,
    args: ArgsOf<Op>,
    local: (breaks: BreakDefinition[]) => BreakDefinition[],
  ): Promise<boolean> {
    const send = (): Promise<BreakDefinition[]> => call(op, args);
    return changeOptimistically(breaksField, local(breaksField.get()), send, `Failed to change breaks (${op}):`);
  }

  return {
    get breaks() {
      return state.get().breaks;
    },
    get isLoading() {
      return state.get().isLoading;
    },
    getState: state.get,
    subscribe: state.subscribe,

    async loadBreaks() {
      state.merge({ isLoading: true });
      try {
        state.merge({ breaks: await call('breaks.list'), isLoading: false });
      } catch (error) {
        console.error('Failed to load breaks:', error);
        state.merge({ isLoading: false });
      }
    },

    addBreak: (definition) => apply('breaks.add', { definition }, (breaks) => [...breaks, definition]),
    updateBreak: (id, partial) =>
      apply('breaks.update', { id, partial }, (breaks) =>
        breaks.map((item) => (item.id === id ? { ...item, ...partial } : item)),
      ),
    deleteBreak: (id) => apply('breaks.delete', { id }, (breaks) => breaks.filter((item) => item.id !== id)),
    toggleBreak: (id) =>
      apply('breaks.toggle', { id }, (breaks) =>
        breaks.map((item) => (item.id === id ? { ...item, enabled: !item.enabled } : item)),
      ),

    dispose: stopListening,
  };
}
