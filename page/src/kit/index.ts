export { Button, type ButtonProps, type ButtonSize, type ButtonVariant } from './Button/Button';
export { breakIconComponent } from './icons';
