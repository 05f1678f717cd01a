export { Accordion, AccordionItem, type AccordionEntry, type AccordionItemProps, type AccordionProps } from "./Accordion";
export { Button, type ButtonProps, type ButtonVariant } from "./Button";
export { Card, type CardProps } from "./Card";
export { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";
export { Modal, type ModalProps } from "./Modal";
export { mergeClasses } from "./mergeClasses";
