// exports come with the search library work
