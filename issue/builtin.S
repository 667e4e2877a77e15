/* The built-in document image, as read-only data, on a page of its own so
   that the memory image can map it from the program file. */
        .section .rodata
        .balign 4096
        .globl  BuiltinIssueImage
        .globl  BuiltinIssueImageEnd
BuiltinIssueImage:
        .incbin ISSUE_IMAGE_PATH
BuiltinIssueImageEnd:
        .section .note.GNU-stack,"",@progbits
