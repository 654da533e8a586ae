import { Bath, Coffee, Eye, Footprints, Heart, Moon, Move, Users, type LucideIcon } from 'lucide-preact';
import type { BreakIcon } from '../bridge';

// Line drawings on a 24-unit square, stroked in the current colour, 2 units wide, round ends:
// lucide's own defaults, so the icons need no extra props.
const breakIconComponents: Record<BreakIcon, LucideIcon> = {
  Coffee,
  Eye,
  Footprints,
  Move,
  Users,
  Moon,
  Heart,
  Bath,
};

// A stored key outside the set draws the cup.
export function breakIconComponent(key: string): LucideIcon {
  return Object.hasOwn(breakIconComponents, key) ? breakIconComponents[key as BreakIcon] : Coffee;
}
