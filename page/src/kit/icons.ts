import { Bath, Coffee, Eye, Footprints, Heart, Moon, Move, Users, type LucideIcon } from 'lucide-preact';
import { breakIcons, type BreakIcon } from '../bridge/types';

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

export function isBreakIcon(key: string): key is BreakIcon {
  return (breakIcons as readonly string[]).includes(key);
}

// A stored key outside the set draws the cup.
export function breakIconComponent(key: string): LucideIcon {
  return isBreakIcon(key) ? breakIconComponents[key] : Coffee;
}
