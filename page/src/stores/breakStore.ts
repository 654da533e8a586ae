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
  addBreak(definition: BreakDefinition): Promise<void>;
  updateBreak(id: string, partial: Partial<BreakDefinition>): Promise<void>;
  deleteBreak(id: string): Promise<void>;
  toggleBreak(id: string): Promise<void>;
  dispose(): void;
}

type BreakOperation = 'breaks.add' | 'breaks.update' | 'breaks.delete' | 'breaks.toggle';

export function createBreakStore(): BreakStore {
  const state = createObservable<BreakState>({ breaks: [], isLoading: true });

  const stopListening = onEvent('breaks-changed', ({ breaks }) => state.merge({ breaks }));

  // Every change shows at once and is then replaced by the list the core answers with.
  async function apply<Op extends BreakOperation & OperationName>(
    op: Op,
    args: ArgsOf<Op>,
    local: (breaks: BreakDefinition[]) => BreakDefinition[],
  ): Promise<void> {
    state.merge({ breaks: local(state.get().breaks) });
    try {
      const breaks = (await call(op, args)) as BreakDefinition[];
      state.merge({ breaks });
    } catch (error) {
      console.error(`Failed to change breaks (${op}):`, error);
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
