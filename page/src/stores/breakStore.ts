// The page's mirror of the core's break list: loads it through the bridge, forwards every change
// to the core and follows the core's "breaks-changed" event.
import { call, onEvent, type ArgsOf, type BreakDefinition, type OperationName } from '../bridge';
import { createObservable, type Subscribable } from './observable';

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

type BreakOperation = 'breaks.add' | 'breaks.update' | 'breaks.delete' | 'breaks.toggle';

export function createBreakStore(): BreakStore {
  const state = createObservable<BreakState>({ breaks: [], isLoading: true });

  const stopListening = onEvent('breaks-changed', ({ breaks }) => state.merge({ breaks }));

  // Every change shows at once and is then replaced by the list the core answers with. When the
  // core refuses it, the list goes back to what it was, unless the core has sent a newer one.
  async function apply<Op extends BreakOperation & OperationName>(
    op: Op,
    args: ArgsOf<Op>,
    local: (breaks: BreakDefinition[]) => BreakDefinition[],
  ): Promise<boolean> {
    const before = state.get().breaks;
    const shown = local(before);
    state.merge({ breaks: shown });
    try {
      const breaks = (await call(op, args)) as BreakDefinition[];
      state.merge({ breaks });
      return true;
    } catch (error) {
      console.error(`Failed to change breaks (${op}):`, error);
      if (state.get().breaks === shown) state.merge({ breaks: before });
      return false;
    }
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
