export {
  Accordion,
  type AccordionEntry,
  AccordionItem,
  type AccordionItemProps,
  type AccordionProps,
} from "./Accordion";
export { Button, type ButtonProps, type ButtonVariant } from "./Button";
export { Card, type CardProps } from "./Card";
export { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";
export { Field, inputClass, StaticField } from "./Field";
export { mergeClasses } from "./mergeClasses";
export { Modal, type ModalProps } from "./Modal";
